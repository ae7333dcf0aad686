/*
 * Asks the server which of six configuration sets changed since their stored times and refetches
 * the sets it names. refresh() collects the stored times through configStatusForKey(), and the
 * statuses in the reply go to refreshConfig(), which ends in storeTime(). The behaviour and score
 * signals answer from members that the restore methods fill from the profile, and start a fetch
 * only when nothing usable is held. Callbacks may outlive the manager, so they test the weak
 * alive_ token before touching members. The open user store stands for the signed-in role: a
 * different store pointer means a different session.
 */
#include "shell/QKLConfigInfoManager.h"

#include "foundation/Log.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/reports/ReportsTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLStorageManager.h"
#include "transport/QKLThriftSession.h"

QKLConfigInfoManager::QKLConfigInfoManager(Environment environment) : environment_(std::move(environment)) {
  if (const auto* channel = environment_.roleSwitch) {
    channel->leadingTerminal().sendNext(std::nullopt);
    std::weak_ptr<bool> alive = alive_;
    // `!value` tests for presence, not truth: an empty value such as the one sent above is
    // ignored, while a held false resets and refreshes just as a held true does.
    subscriptions_ += channel->followingTerminal().signal().subscribeNext([this, alive](const std::optional<bool>& value) {
      if (alive.expired() || !value) return;
      // The configurations held here were the previous role's.
      resetConfigs();
      refresh();
    });
  }
}

// Types outside 0 to 5 are ignored. A behaviour or score signal copies its fetch when it is made,
// so a fetch installed later reaches only signals requested afterwards.
void QKLConfigInfoManager::setFetch(int64_t type, Fetch fetch) {
  if (type < 0 || type >= static_cast<int64_t>(kStoreKeys.size())) return;
  environment_.fetches[static_cast<size_t>(type)] = std::move(fetch);
}

void QKLConfigInfoManager::refresh() {
  // Splash images do not depend on a session, so this runs before the login test.
  if (environment_.updateSplashImage) environment_.updateSplashImage();
  if (!environment_.login || !environment_.login->hasLogin()) return;
  auto checks = std::make_shared<std::vector<std::shared_ptr<QKLConfigStatus>>>();
  for (int type : {0, 1, 3, 2, 4, 5}) checks->push_back(configStatusForKey(kStoreKeys[type]));
  auto request = std::make_shared<QKLCheckConfigUpdateReq>();
  request->setCheckConfigs(checks);
  std::weak_ptr<bool> alive = alive_;
  // The check is the signed-in role's: answered after a sign-out or a role switch, it refetches
  // nothing (without a session the refetches would be refused as an invalid session, which signs
  // out whoever signed in meanwhile).
  std::weak_ptr<KeyValueStore> checkedFor = environment_.storage->userDB();
  environment_.session->send<QKLCheckConfigUpdateRsp>(request).subscribe(
      [this, alive, checkedFor](const std::shared_ptr<QKLCheckConfigUpdateRsp>& reply) {
        if (alive.expired() || !reply || !reply->updateConfigs()) return;
        std::shared_ptr<KeyValueStore> open = environment_.storage->userDB();
        // The store is held weakly so that a pending check does not keep it alive. An expired
        // pointer locks to null, and without the `!open` test it would equal a store that is not
        // open.
        if (!open || open != checkedFor.lock() || !environment_.login->hasLogin()) {
          QKL_LOG_INFO("configuration check answered for a role no longer signed in: nothing refetched");
          return;
        }
        for (const auto& status : *reply->updateConfigs()) {
          if (status) refreshConfig(status->type(), status->updateTime());
        }
      },
      [](const qkl::Error& error) { QKL_LOG_INFO("configuration check failed ({})", error.code); }, [] {});
}

void QKLConfigInfoManager::forceRefresh() {
  // Passing 0 means that even a successful refetch stores 0, so the next check reports these sets
  // as never taken over. Types 4 and 5 are not forced.
  for (int64_t type : {2, 3, 1, 0}) refreshConfig(type, 0);
}

void QKLConfigInfoManager::refreshConfig(int64_t type, int64_t updateTime) {
  if (type < 0 || type >= static_cast<int64_t>(kStoreKeys.size())) return;
  // Type 0 is not fetched for the pupil role, and its stored time stays as it was. When no user is
  // loaded the fetch goes ahead.
  if (type == 0) {
    const auto& user = environment_.profile->loginUser();
    if (user && user->role() == kPupilRole) return;
  }
  const Fetch& fetch = environment_.fetches[static_cast<size_t>(type)];
  if (!fetch) {
    // Its time stays as it was, so that the set is named again once a fetch is installed.
    QKL_LOG_INFO("configuration {} changed on the server but has no fetch installed: not fetched", type);
    return;
  }
  // The time belongs to the role this refetch is for. When another role's store is open by the
  // time it ends (a role switch or sign-out closed this one), the time is not kept anywhere: that
  // role's next check names the set again.
  std::shared_ptr<KeyValueStore> store = environment_.storage->userDB();
  QKLStorageManager* storage = environment_.storage;
  // A refetch may end after the manager and the stores are gone (the core let go while it ran).
  std::weak_ptr<bool> alive = alive_;
  auto finish = [store, storage, type, alive](int64_t time) {
    if (alive.expired()) return;
    // Holding the old store strongly keeps its address from being reused, so comparing pointers
    // reliably tells one session's store from the next. Two null stores compare equal, and
    // storeTime() then writes nothing.
    if (storage->userDB() != store) {
      QKL_LOG_INFO("configuration {} refetched for a role no longer signed in: time not kept", type);
      return;
    }
    storeTime(store, type, time);
  };
  // Refetches in flight are the manager's: its destruction ends them, so none runs on after it.
  // One that ends forgets its handle.
  auto handle = std::make_shared<std::optional<qkl::Disposable>>();
  // A signal may end inside subscribe(), before there is a handle to record. This flag lets the
  // code after the subscription notice that and not add a finished refetch to fetches_.
  auto ended = std::make_shared<bool>(false);
  auto end = [this, alive, handle, ended, finish](int64_t time) {
    *ended = true;
    finish(time);
    if (!alive.expired() && *handle) fetches_.remove(**handle);
    handle->reset();
  };
  // Only completion keeps the server's time. With 500 stored and 900 announced, success writes 900
  // and failure writes 0, so a failed set counts as never taken over at the next check.
  qkl::Disposable subscription =
      fetch().subscribe([](const bool&) {}, [end](const qkl::Error&) { end(0); }, [end, updateTime] { end(updateTime); });
  if (*ended) return;
  *handle = subscription;
  fetches_.add(subscription);
}

void QKLConfigInfoManager::storeTime(const std::shared_ptr<KeyValueStore>& store, int64_t type, int64_t time) {
  if (!store || type < 0 || type >= static_cast<int64_t>(kStoreKeys.size())) return;
  store->put(kStoreKeys[static_cast<size_t>(type)], time);
}

void QKLConfigInfoManager::updateConfigStatus(const std::shared_ptr<QKLConfigStatus>& status) {
  if (!status) return;
  storeTime(environment_.storage->userDB(), status->type(), status->updateTime());
}

// An unknown key gives type -1. A missing entry or a closed store gives time 0, the same as a set
// never taken over.
std::shared_ptr<QKLConfigStatus> QKLConfigInfoManager::configStatusForKey(const std::string& key) const {
  int32_t type = -1;
  for (size_t i = 0; i < kStoreKeys.size(); ++i) {
    if (key == kStoreKeys[i]) type = static_cast<int32_t>(i);
  }
  int64_t time = 0;
  if (auto store = environment_.storage->userDB()) time = store->get<int64_t>(key).value_or(0);
  return QKLConfigStatus::initWithType(type, time);
}

qkl::Signal<std::shared_ptr<QKLUserProfileManager::BehaviourConfig>> QKLConfigInfoManager::fetchBehaviourConfig() {
  using Value = std::shared_ptr<QKLUserProfileManager::BehaviourConfig>;
  std::weak_ptr<bool> alive = alive_;
  auto fetch = environment_.fetches[2];
  return qkl::Signal<Value>::create([this, alive, fetch](const qkl::Subscriber<Value>& subscriber) -> qkl::Disposable {
    if (alive.expired()) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    restorePerformanceConfig();
    // A non-empty configuration is answered without a fetch. Without an installed fetch the
    // subscriber gets whatever is held, which may be null or empty.
    if ((behaviourConfig_ && !behaviourConfig_->empty()) || !fetch) {
      subscriber.sendNext(behaviourConfig_);
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    // This subscription is handed to the subscriber and not added to fetches_, so it can complete
    // after the manager is gone; hence the token tests on completion, where a null value is then
    // sent.
    return fetch().subscribe([](const bool&) {}, [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
                             [this, alive, subscriber] {
                               if (!alive.expired()) restorePerformanceConfig();
                               subscriber.sendNext(alive.expired() ? nullptr : behaviourConfig_);
                               subscriber.sendCompleted();
                             });
  });
}

qkl::Signal<std::shared_ptr<QKLUserProfileManager::ScoreConfig>> QKLConfigInfoManager::fetchScoreConfig() {
  using Value = std::shared_ptr<QKLUserProfileManager::ScoreConfig>;
  std::weak_ptr<bool> alive = alive_;
  auto fetch = environment_.fetches[3];
  return qkl::Signal<Value>::create([this, alive, fetch](const qkl::Subscriber<Value>& subscriber) -> qkl::Disposable {
    if (alive.expired()) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    restoreScoreConfig();
    // Same rule as for the behaviour configuration: a held, non-empty value wins over a fetch.
    if ((scoreConfig_ && !scoreConfig_->empty()) || !fetch) {
      subscriber.sendNext(scoreConfig_);
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    return fetch().subscribe([](const bool&) {}, [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
                             [this, alive, subscriber] {
                               if (!alive.expired()) restoreScoreConfig();
                               subscriber.sendNext(alive.expired() ? nullptr : scoreConfig_);
                               subscriber.sendCompleted();
                             });
  });
}

void QKLConfigInfoManager::restorePerformanceConfig() {
  // A profile without a configuration does not erase the one already held. The icon maps are then
  // rebuilt from scratch, so subjects that disappeared leave no entries.
  if (environment_.profile->behaviourConfig()) behaviourConfig_ = environment_.profile->behaviourConfig();
  operationIconUrls_.clear();
  presentationIconUrls_.clear();
  if (!behaviourConfig_) return;
  for (const auto& [classId, config] : *behaviourConfig_) {
    if (!config || !config->subjectList()) continue;
    for (const auto& subject : *config->subjectList()) {
      if (!subject) continue;
      // The 64-bit id wins when it is positive; otherwise the plain id is the key. With
      // subjectId64 0 and subjectId 7 the key is "7".
      const int64_t id = subject->subjectId64() > 0 ? subject->subjectId64() : subject->subjectId();
      const std::string key = std::to_string(id);
      auto& operations = operationIconUrls_[key];
      auto& presentations = presentationIconUrls_[key];
      // A subject can occur in several classes. Clearing makes the last class win and keeps
      // operation icons from piling up as duplicates.
      operations.clear();
      presentations.clear();
      if (!subject->supportValues()) continue;
      for (const auto& value : *subject->supportValues()) {
        if (!value) continue;
        if (value->iconPresentationURL()) presentations[std::to_string(value->type())] = *value->iconPresentationURL();
        if (value->iconOperationURL()) operations.push_back(*value->iconOperationURL());
      }
    }
  }
}

void QKLConfigInfoManager::restoreScoreConfig() {
  if (environment_.profile->scoreConfig()) scoreConfig_ = environment_.profile->scoreConfig();
}

// Drops only this manager's references. The next restore takes whatever the profile holds by then.
void QKLConfigInfoManager::resetConfigs() {
  behaviourConfig_.reset();
  scoreConfig_.reset();
}
