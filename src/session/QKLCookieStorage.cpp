/*
 * Keeps the cookie list in memory and mirrors it to the store as one value. Each public operation
 * takes the lock and loads before it touches the list, because writing an unloaded list would
 * replace the stored cookies with a nearly empty one.
 */
#include "session/QKLCookieStorage.h"

#include <algorithm>

#include "foundation/RunningInstance.h"
#include "foundation/Log.h"
#include "storage/QKLStorageManager.h"

QKLCookieStorage::QKLCookieStorage(StoreProvider provider) : provider_(std::move(provider)) {}

void QKLCookieStorage::loadLocked() const {
  if (loaded_) return;
  // Set before the read, so the store is read at most once, whatever the outcome.
  loaded_ = true;
  auto store = provider_ ? provider_() : nullptr;
  if (!store) return;
  if (auto stored = store->get<std::vector<std::shared_ptr<QKLCookie>>>(kCookiesKey)) {
    for (auto& cookie : *stored) {
      // Dropping null entries here lets the erase predicates dereference each stored cookie
      // unchecked.
      if (cookie) cookies_.push_back(std::move(cookie));
    }
  } else if (store->getValue(kCookiesKey)) {
    QKL_LOG_WARNING("the stored cookie list does not decode; starting with none");
  }
}

QKLCookieStorage& QKLCookieStorage::sharedCookieStorage() {
  return qkl::RunningInstance<QKLCookieStorage>::get("QKLCookieStorage::sharedCookieStorage");
}

void QKLCookieStorage::setCookie(const std::shared_ptr<QKLCookie>& cookie) {
  if (!cookie) return;
  std::lock_guard lock(mutex_);
  loadLocked();
  // Erasing first and then appending moves a renewed cookie to the end: with user ids 7, 9 stored,
  // setting 7 again leaves 9, 7.
  std::erase_if(cookies_, [&](const auto& stored) { return stored->isEqual(*cookie); });
  cookies_.push_back(cookie);
  writeLocked();
}

void QKLCookieStorage::deleteCookie(const std::shared_ptr<QKLCookie>& cookie) {
  if (!cookie) return;
  std::lock_guard lock(mutex_);
  loadLocked();
  std::erase_if(cookies_, [&](const auto& stored) { return stored->isEqual(*cookie); });
  writeLocked();
}

std::vector<std::shared_ptr<QKLCookie>> QKLCookieStorage::cookies() const {
  std::lock_guard lock(mutex_);
  loadLocked();
  return cookies_;
}

void QKLCookieStorage::synchronize() {
  std::lock_guard lock(mutex_);
  loadLocked();
  writeLocked();
}

void QKLCookieStorage::writeLocked() {
  auto store = provider_ ? provider_() : nullptr;
  if (!store) {
    QKL_LOG_WARNING("no login-info store; the cookie list is not saved");
    return;
  }
  store->put(kCookiesKey, cookies_);
}
