/*
 * Holds the current cookie and the login history, and runs the load and clear steps when their
 * subjects fire. A sign-in resumes in two stages: cookieLogin makes a stored, unexpired cookie
 * current, and a later value on loadUserData makes load() open that user's store, so the cookie
 * has to be set first. History changes happen under the mutex on the loaded list, and a copy is
 * then written to the store after the mutex is released.
 */
#include "session/QKLLoginManager.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/RunningInstance.h"
#include "session/QKLCookieStorage.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"

QKLLoginManager::QKLLoginManager(QKLCookieStorage& cookies, QKLStorageManager* storage, QKLUserProfileManager* profile)
    : cookies_(cookies), storage_(storage), profile_(profile) {
  // Subscribing in the constructor puts the manager's own steps ahead of listeners that join
  // later, so those find the user store already opened or closed.
  subscriptions_.add(loadUserData_.signal().subscribeNext([this](const bool&) { load(); }));
  subscriptions_.add(cleanUserData_.signal().subscribeNext([this](const bool&) { clear(); }));
}

QKLLoginManager::History& QKLLoginManager::historyLocked() const {
  if (historyLoaded_) return history_;
  historyLoaded_ = true;
  if (auto store = storage_ ? storage_->loginInfoDB() : nullptr) {
    if (auto stored = store->get<History>(QKLStorageManager::kLoginHistorysKey)) {
      for (auto& user : *stored) {
        // Null entries are left out because the searches below dereference each entry.
        if (user) history_.push_back(std::move(user));
      }
    }
  }
  return history_;
}

QKLLoginManager::~QKLLoginManager() = default;

QKLLoginManager& QKLLoginManager::sharedManager() {
  return qkl::RunningInstance<QKLLoginManager>::get("QKLLoginManager::sharedManager");
}

std::shared_ptr<QKLCookie> QKLLoginManager::cookie() const {
  std::lock_guard lock(mutex_);
  return cookie_;
}

void QKLLoginManager::setCookie(std::shared_ptr<QKLCookie> cookie) {
  std::lock_guard lock(mutex_);
  cookie_ = std::move(cookie);
}

bool QKLLoginManager::hasLogin() const {
  std::lock_guard lock(mutex_);
  // A cookie that still has the default user id 0 does not count as a login.
  return cookie_ && cookie_->userId() > 0;
}

QKLLoginManager::History QKLLoginManager::loginHistorys() const {
  std::lock_guard lock(mutex_);
  return historyLocked();
}

void QKLLoginManager::setLoginHistorys(History history) {
  std::erase(history, nullptr);
  {
    std::lock_guard lock(mutex_);
    // Marks the history as loaded so that a later first read does not append the stored entries to
    // the list set here.
    historyLoaded_ = true;
    history_ = history;
  }
  storeHistory(history);
}

std::shared_ptr<QKLUserInfo> QKLLoginManager::lastLoginUser() const {
  std::lock_guard lock(mutex_);
  const History& history = historyLocked();
  return history.empty() ? nullptr : history.front();
}

void QKLLoginManager::userloggedIn(std::shared_ptr<QKLUserInfo> user) {
  if (!user) return;
  History copy;
  {
    std::lock_guard lock(mutex_);
    historyLocked();
    // Entries match by account id, not by object. With accounts A, B, C in the history, a login of
    // B gives B, A, C.
    auto same = std::find_if(history_.begin(), history_.end(), [&](const auto& entry) {
      return entry->accountId() == user->accountId();
    });
    if (same != history_.end()) history_.erase(same);
    history_.insert(history_.begin(), std::move(user));
    copy = history_;
  }
  storeHistory(copy);
}

void QKLLoginManager::removeHistoryByMobile(const std::string& text) {
  removeHistoryWhere([&](const QKLUserInfo& user) { return user.mobilePhone() == text; });
}

void QKLLoginManager::removeHistoryByCustomId(const std::string& text) {
  removeHistoryWhere([&](const QKLUserInfo& user) { return user.customId() == text; });
}

void QKLLoginManager::removeHistoryWhere(const std::function<bool(const QKLUserInfo&)>& matches) {
  History copy;
  {
    std::lock_guard lock(mutex_);
    historyLocked();
    std::erase_if(history_, [&](const auto& entry) { return matches(*entry); });
    copy = history_;
  }
  storeHistory(copy);
}

void QKLLoginManager::storeHistory(const History& history) {
  auto store = storage_ ? storage_->loginInfoDB() : nullptr;
  if (store) store->put(QKLStorageManager::kLoginHistorysKey, history);
}

bool QKLLoginManager::resumeLastSession() {
  auto last = lastLoginUser();
  // The history is keyed by account id but cookies by user id, so the lookup goes through the
  // entry's userId().
  return last && cookieLogin(last->userId());
}

bool QKLLoginManager::cookieLogin(int64_t userId) {
  const auto now = qkl::Clock::current().now();
  for (const auto& stored : cookies_.cookies()) {
    // A cookie without an expiry is never resumed. With an expiry of 100, it is accepted at 99 and
    // refused at 100.
    if (stored->userId() == userId && stored->expiredDate() && *stored->expiredDate() > now) {
      setCookie(stored);
      return true;
    }
  }
  return false;
}

void QKLLoginManager::loadUser() { loadUserData_.sendNext(true); }

void QKLLoginManager::cleanUser(bool value) { cleanUserData_.sendNext(value); }

void QKLLoginManager::rebuildInterface() { exchangeUI_.sendNext(true); }

bool QKLLoginManager::cookieLogin() { return sharedManager().resumeLastSession(); }

void QKLLoginManager::load() {
  auto current = cookie();
  if (!current || !storage_) return;
  storage_->loadUserDB(std::to_string(current->userId()));
  if (!profile_) return;
  // A login user already in the profile is fresh from a sign-in and gets saved to the store just
  // opened; without one, the profile is filled from that store. Either way the store must be open
  // first, and the configurations load last.
  if (profile_->loginUser()) {
    profile_->saveUserInfo();
  } else {
    profile_->restoreUserInfo();
  }
  profile_->loadConfigs();
}

void QKLLoginManager::clear() {
  // Holds the cookie for the whole step, since its user id is needed to remove the stored one and
  // the member is reset only at the end. With nobody signed in it is null, and deleteCookie
  // ignores it.
  auto current = cookie();
  if (profile_) profile_->resetUserInfo();
  cookies_.deleteCookie(current);
  std::string closed;
  if (storage_) {
    if (auto userDB = storage_->userDB()) {
      closed = userDB->name();
      userDB->close();
    }
    storage_->setUserDB(nullptr);
  }
  if (profile_) profile_->setLoginUser(nullptr);
  QKL_LOG_INFO("user db closed({})", closed);
  setCookie(nullptr);
}
