/*
 * Builds the three profile requests on one template that sends, checks that the reply still
 * belongs to the open user store, and applies it. Each public fetch supplies only the request and
 * reply types and a function that unpacks the reply, turning a missing one into an empty
 * collection. The behaviour fetch goes on to request its icons through the installed downloader.
 * That downloader is process-wide and has its own mutex, while the profile is used without a lock
 * and so relies on its thread.
 */
#include "session/QKLProfileFetches.h"

#include <mutex>

#include "foundation/Log.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/reports/ReportsTypes.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

namespace {

std::mutex gDownloaderMutex;
QKLProfileFetches::IconDownloader gDownloader;  // guarded by gDownloaderMutex

// One request whose reply `apply` hands to the profile; completes after it. The reply belongs to
// the user whose store was open when the request went out: once the profile is over another
// store (role switch, sign-out, sign-in) or over none, it is dropped unapplied, so one user's
// classes and configurations never land in another's store. The request may also end after the
// profile itself is gone (the client core let go while it ran): it then only ends the fetch.
template <class Req, class Rsp>
qkl::Signal<bool> fetch(QKLUserProfileManager& profile,
                        std::function<void(QKLUserProfileManager&, const std::shared_ptr<Rsp>&)> apply) {
  QKLUserProfileManager* target = &profile;
  // The raw pointer does not keep the profile alive, so this token is tested before each use of
  // `target`. Testing and then using it holds only while replies arrive on the thread where the
  // profile lives.
  std::weak_ptr<const void> lifetime = profile.lifetime();
  return qkl::Signal<bool>::create([target, lifetime, apply](const qkl::Subscriber<bool>& subscriber) -> qkl::Disposable {
    if (lifetime.expired()) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    // Taken at subscription and not when the signal is built, so a signal kept across a user
    // switch is tied to the store open when it is sent. Being weak, it does not keep a closed
    // store alive.
    std::weak_ptr<KeyValueStore> fetchedFor = target->userStore();
    return QKLThriftSession::sharedSession().send<Rsp>(std::make_shared<Req>())
        .subscribe(
            [target, lifetime, apply, fetchedFor](const std::shared_ptr<Rsp>& reply) {
              // Returning early skips only the apply step; the session's own completion still
              // reaches the subscriber through the last handler.
              if (lifetime.expired()) {
                QKL_LOG_INFO("{} answered after the profile was gone; the reply is dropped", Rsp().className());
                return;
              }
              const std::shared_ptr<KeyValueStore> current = target->userStore();
              // If store A was open at sending and B is open now, the pointers differ and the
              // reply is dropped. If A has been destroyed, lock() gives null, which cannot equal
              // the non-null `current`.
              if (!current || current->isClosed() || current != fetchedFor.lock()) {
                QKL_LOG_INFO("{} answered after the user store changed; the reply is dropped", Rsp().className());
                return;
              }
              apply(*target, reply);
            },
            [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
            [subscriber] { subscriber.sendCompleted(); });
  });
}

}  // namespace

qkl::Signal<bool> QKLProfileFetches::fectchClassList(QKLUserProfileManager& profile) {
  return fetch<QKLGetClassListReq, QKLGetClassListRsp>(profile, [](QKLUserProfileManager& profile,
                                                                    const std::shared_ptr<QKLGetClassListRsp>& reply) {
    std::vector<std::shared_ptr<QKLClassInfo>> classes;
    // A reply without a list is applied as an empty class list, not skipped.
    if (reply && reply->classList()) classes = *reply->classList();
    profile.applyClassList(classes);
  });
}

qkl::Signal<bool> QKLProfileFetches::fectchBehaviourConfig(QKLUserProfileManager& profile) {
  return fetch<QKLGetPerformanceReportConfigReq, QKLGetPerformanceReportConfigRsp>(
      profile, [](QKLUserProfileManager& profile, const std::shared_ptr<QKLGetPerformanceReportConfigRsp>& reply) {
        // Falls back to an empty map, so the profile is handed a non-null configuration even when
        // the reply has none.
        auto configs = reply && reply->behaviorConfigs() ? reply->behaviorConfigs()
                                                          : std::make_shared<QKLUserProfileManager::BehaviourConfig>();
        profile.applyBehaviourConfigs(configs);
        // Has to follow the apply call, because the icon addresses are read from the profile and
        // not from the reply.
        preDownloadBehaviourIcons(profile);
      });
}

qkl::Signal<bool> QKLProfileFetches::fectchScoreConfig(QKLUserProfileManager& profile) {
  return fetch<QKLGetExamConfigReq, QKLGetExamConfigRsp>(profile, [](QKLUserProfileManager& profile,
                                                                    const std::shared_ptr<QKLGetExamConfigRsp>& reply) {
    std::vector<std::shared_ptr<QKLExamConfig>> entries;
    if (reply && reply->examConfig()) entries = *reply->examConfig();
    profile.mergeScoreConfigs(entries);
  });
}

void QKLProfileFetches::fetchAllConfigs(QKLUserProfileManager& profile) {
  auto ignore = [](const bool&) {};
  // Each fetch swallows its own error, so a failed class list does not hold back the other two.
  auto ignoreError = [](const qkl::Error&) {};
  fectchClassList(profile).subscribe(ignore, ignoreError);
  fectchBehaviourConfig(profile).subscribe(ignore, ignoreError);
  fectchScoreConfig(profile).subscribe(ignore, ignoreError);
}

void QKLProfileFetches::preDownloadBehaviourIcons(const QKLUserProfileManager& profile) {
  IconDownloader downloader;
  {
    std::lock_guard lock(gDownloaderMutex);
    // Copied under the lock and called outside it, so a slow downloader, or one that calls
    // setIconDownloader, cannot block on this mutex.
    downloader = gDownloader;
  }
  if (!downloader || !profile.behaviourConfig()) return;
  // Each level may be null and is skipped on its own, so one incomplete class or subject does not
  // stop the rest. Repeated addresses are passed on each time they occur.
  for (const auto& [classId, config] : *profile.behaviourConfig()) {
    if (!config || !config->subjectList()) continue;
    for (const auto& subject : *config->subjectList()) {
      if (!subject || !subject->supportValues()) continue;
      for (const auto& value : *subject->supportValues()) {
        if (!value) continue;
        if (value->iconPresentationURL()) downloader(*value->iconPresentationURL());
        if (value->iconOperationURL()) downloader(*value->iconOperationURL());
      }
    }
  }
}

void QKLProfileFetches::setIconDownloader(IconDownloader downloader) {
  std::lock_guard lock(gDownloaderMutex);
  gDownloader = std::move(downloader);
}
