#ifndef QKL_SESSION_QKLLOGINMANAGER_H_
#define QKL_SESSION_QKLLOGINMANAGER_H_

#include <atomic>
#include <memory>
#include <mutex>

#include "session/QKLCookie.h"
#include "foundation/Disposable.h"
#include "foundation/Subject.h"

class QKLCookieStorage;
class QKLStorageManager;
class QKLUserProfileManager;

// Holder of the service session: the current session cookie and the subjects on which the
// session is cleared (cleanUserData) and the root interface rebuilt (exchangeUI). The sign-in
// screens and the session load build on it.
//
// Thread-safe: reads and replacements of the current cookie are atomic; cleanUserData runs its
// work on the sending thread (the main thread).
class QKLLoginManager {
 public:
  // REQUIRES: the collaborators outlive the manager; `storage` and `profile` may be null (then
  // clearing skips their parts).
  QKLLoginManager(QKLCookieStorage& cookies, QKLStorageManager* storage, QKLUserProfileManager* profile);
  ~QKLLoginManager();

  QKLLoginManager(const QKLLoginManager&) = delete;
  QKLLoginManager& operator=(const QKLLoginManager&) = delete;

  // The running client core's manager. REQUIRES: a core is running.
  static QKLLoginManager& sharedManager();

  // The current session cookie; nullptr when nobody is signed in.
  std::shared_ptr<QKLCookie> cookie() const;
  // Makes `cookie` current (nullptr: nobody).
  void setCookie(std::shared_ptr<QKLCookie> cookie);
  // True while the current cookie's user id is greater than 0.
  bool hasLogin() const;

  // Resumes the stored session of `lastUserId` (the first entry of the login history): makes its
  // unexpired cookie current and answers true; false when there is none.
  bool cookieLogin(int64_t lastUserId);
  // cookieLogin() with the first entry of the login history in the login-info store.
  static bool cookieLogin();

  // Any value sent clears the signed-in user's local session: the current cookie leaves the
  // cookie storage, the user store closes, the login user is dropped, the cookie becomes nullptr.
  const qkl::Subject<bool>& cleanUserData() const { return cleanUserData_; }
  // YES asks the application to rebuild its root interface (the shell listens).
  const qkl::Subject<bool>& exchangeUI() const { return exchangeUI_; }

 private:
  void clear();

  QKLCookieStorage& cookies_;
  QKLStorageManager* const storage_;
  QKLUserProfileManager* const profile_;
  std::atomic<std::shared_ptr<QKLCookie>> cookie_;
  qkl::Subject<bool> cleanUserData_;
  qkl::Subject<bool> exchangeUI_;
  qkl::ScopedDisposable subscriptions_;
};

#endif  // QKL_SESSION_QKLLOGINMANAGER_H_
