#ifndef QKL_SESSION_QKLCOOKIESTORAGE_H_
#define QKL_SESSION_QKLCOOKIESTORAGE_H_

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "session/QKLCookie.h"
#include "storage/KeyValueStore.h"

// The service session cookies of every user who signed in on this device, at most one per user
// id, oldest first, so a session can resume at the next start. The whole list is written through
// to the login-info store under "cookies" on every change.
//
// Thread-safe: every operation, the store write included, runs under one lock (the transport
// writes on its callback queue, the login manager reads on the main thread).
class QKLCookieStorage {
 public:
  using StoreProvider = std::function<std::shared_ptr<KeyValueStore>()>;

  // A storage over the store `provider` hands out (asked on every read and write; a missing
  // store reads as an empty list and drops writes). Loads the list at its first use, so that a
  // start that needs no cookie before its first frame opens no store for it.
  explicit QKLCookieStorage(StoreProvider provider);

  // The running client core's storage. REQUIRES: a core is running.
  static QKLCookieStorage& sharedCookieStorage();

  // Replaces the cookie of the same user id (or appends) and writes the list. nullptr is ignored.
  void setCookie(const std::shared_ptr<QKLCookie>& cookie);
  // Removes the cookie of the same user id and writes the list (also when nothing was removed).
  // nullptr is ignored.
  void deleteCookie(const std::shared_ptr<QKLCookie>& cookie);
  // A copy of the list: later changes of the storage do not show in it. The cookies themselves
  // are shared.
  std::vector<std::shared_ptr<QKLCookie>> cookies() const;
  // Writes the list again (after a stored cookie was changed in place).
  void synchronize();

  static constexpr const char* kCookiesKey = "cookies";

 private:
  void loadLocked() const;  // REQUIRES: mutex_ held
  void writeLocked();       // REQUIRES: mutex_ held

  const StoreProvider provider_;
  mutable std::mutex mutex_;
  mutable bool loaded_ = false;                              // guarded by mutex_
  mutable std::vector<std::shared_ptr<QKLCookie>> cookies_;  // guarded by mutex_
};

#endif  // QKL_SESSION_QKLCOOKIESTORAGE_H_
