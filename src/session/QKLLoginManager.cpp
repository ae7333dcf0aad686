#include "session/QKLLoginManager.h"

#include "foundation/RunningInstance.h"
#include "foundation/Log.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "session/QKLCookieStorage.h"

QKLLoginManager::QKLLoginManager(QKLCookieStorage& cookies, QKLStorageManager* storage, QKLUserProfileManager* profile)
    : cookies_(cookies), storage_(storage), profile_(profile) {
  subscriptions_.add(cleanUserData_.signal().subscribeNext([this](const bool&) { clear(); }));
}

QKLLoginManager::~QKLLoginManager() = default;

QKLLoginManager& QKLLoginManager::sharedManager() {
  return qkl::RunningInstance<QKLLoginManager>::get("QKLLoginManager::sharedManager");
}

std::shared_ptr<QKLCookie> QKLLoginManager::cookie() const { return cookie_.load(); }

void QKLLoginManager::setCookie(std::shared_ptr<QKLCookie> cookie) { cookie_.store(std::move(cookie)); }

bool QKLLoginManager::hasLogin() const {
  auto current = cookie_.load();
  return current && current->userId() > 0;
}

bool QKLLoginManager::cookieLogin(int64_t lastUserId) {
  const auto now = qkl::Clock::current().now();
  for (const auto& stored : cookies_.cookies()) {
    if (stored->userId() == lastUserId && stored->expiredDate() && *stored->expiredDate() > now) {
      setCookie(stored);
      return true;
    }
  }
  return false;
}

bool QKLLoginManager::cookieLogin() {
  auto& manager = sharedManager();
  auto store = manager.storage_ ? manager.storage_->loginInfoDB() : nullptr;
  if (!store) return false;
  auto history = store->get<std::vector<std::shared_ptr<QKLUserInfo>>>(QKLStorageManager::kLoginHistorysKey);
  if (!history || history->empty() || !history->front()) return false;
  return manager.cookieLogin(history->front()->userId());
}

void QKLLoginManager::clear() {
  auto current = cookie_.load();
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
  if (profile_) {
    profile_->setLoginUser(nullptr);
    profile_->saveUserInfo();
  }
  QKL_LOG_INFO("user db closed({})", closed);
  setCookie(nullptr);
}
