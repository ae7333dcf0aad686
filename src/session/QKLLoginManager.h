#ifndef QKL_SESSION_QKLLOGINMANAGER_H_
#define QKL_SESSION_QKLLOGINMANAGER_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Disposable.h"
#include "foundation/Subject.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLCookie.h"

class QKLCookieStorage;
class QKLStorageManager;
class QKLUserProfileManager;

// Holder of the service session: the current session cookie, the login history of the accounts
// that signed in on this device (newest first, one entry per account id, kept in the login-info
// store under "loginHistorys"), and the subjects on which the signed-in user's data is loaded
// (loadUserData), cleared (cleanUserData) and the root interface rebuilt (exchangeUI).
//
// Other subsystems that hold per-user state subscribe to loadUserData and cleanUserData
// themselves; the manager's own steps open and close the user store and the profile.
//
// Thread-safe: the cookie and the history are guarded by one mutex, since the transport makes a
// new cookie current on its callback queue while the screens read on the main thread. The
// subjects deliver on the sender's thread (the main thread); no lock is held while they run.
class QKLLoginManager {
 public:
  using History = std::vector<std::shared_ptr<QKLUserInfo>>;

  // Reads the login history from the login-info store at its first use. REQUIRES: the collaborators outlive the
  // manager; `storage` and `profile` may be null (then the steps skip their parts and the history
  // lives in memory only).
  QKLLoginManager(QKLCookieStorage& cookies, QKLStorageManager* storage, QKLUserProfileManager* profile);
  ~QKLLoginManager();

  QKLLoginManager(const QKLLoginManager&) = delete;
  QKLLoginManager& operator=(const QKLLoginManager&) = delete;

  // The running client core's manager. REQUIRES: a core is running.
  static QKLLoginManager& sharedManager();

  // The current session cookie; nullptr when nobody is signed in.
  std::shared_ptr<QKLCookie> cookie() const;
  // Makes `cookie` current (nullptr: nobody). The current object again changes nothing.
  void setCookie(std::shared_ptr<QKLCookie> cookie);
  // True while the current cookie's user id is greater than 0.
  bool hasLogin() const;

  // A copy of the history, newest first.
  History loginHistorys() const;
  // Replaces the history and stores it.
  void setLoginHistorys(History history);
  // The first history entry, nullptr when the history is empty.
  std::shared_ptr<QKLUserInfo> lastLoginUser() const;
  // Puts `user` first in the history, replacing the entry of the same account id, and stores the
  // history. nullptr does nothing.
  void userloggedIn(std::shared_ptr<QKLUserInfo> user);
  // Remove every entry whose mobile number (custom id) equals `text`, then store the history.
  void removeHistoryByMobile(const std::string& text);
  void removeHistoryByCustomId(const std::string& text);

  // Resumes the stored session of the last login user: makes its cookie current and answers
  // true when it expires after now; false (nothing changes) when there is none.
  bool resumeLastSession();
  // The same for the session of `userId`. An expiry equal to now counts as expired; expired
  // cookies stay stored.
  bool cookieLogin(int64_t userId);
  // resumeLastSession() of the running core's manager. The shell sends YES on loadUserData when
  // it answers true.
  static bool cookieLogin();

  // The steps, for callers that mean "do this"; each sends on its subject below, so the manager's
  // own step runs first and then every other listener.
  // Loads the signed-in user's data (loadUserData).
  void loadUser();
  // Clears the signed-in user's local session (cleanUserData); listeners receive `value`.
  void cleanUser(bool value = true);
  // Asks the application to rebuild its root interface (exchangeUI).
  void rebuildInterface();

  // What other subsystems listen to. Any value opens the current user's store and saves (after a sign-in, switch or registration:
  // the profile holds a login user) or restores (a resumed session) the profile and its
  // configurations.
  const qkl::Subject<bool>& loadUserData() const { return loadUserData_; }
  // Any value clears the signed-in user's local session: the profile is reset, the current
  // cookie leaves the cookie storage, the user store closes, the cookie becomes nullptr. The
  // history stays.
  const qkl::Subject<bool>& cleanUserData() const { return cleanUserData_; }
  // YES asks the application to rebuild its root interface (the shell listens).
  const qkl::Subject<bool>& exchangeUI() const { return exchangeUI_; }

 private:
  void load();
  void clear();
  void removeHistoryWhere(const std::function<bool(const QKLUserInfo&)>& matches);
  void storeHistory(const History& history);
  // The history, read from the store the first time. REQUIRES: mutex_ held.
  History& historyLocked() const;

  QKLCookieStorage& cookies_;
  QKLStorageManager* const storage_;
  QKLUserProfileManager* const profile_;

  mutable std::mutex mutex_;
  std::shared_ptr<QKLCookie> cookie_;  // guarded by mutex_
  mutable bool historyLoaded_ = false;  // guarded by mutex_
  mutable History history_;             // guarded by mutex_

  qkl::Subject<bool> cleanUserData_;
  qkl::Subject<bool> loadUserData_;
  qkl::Subject<bool> exchangeUI_;
  qkl::ScopedDisposable subscriptions_;
};

#endif  // QKL_SESSION_QKLLOGINMANAGER_H_
