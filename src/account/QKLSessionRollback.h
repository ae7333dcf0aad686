#ifndef QKL_ACCOUNT_QKLSESSIONROLLBACK_H_
#define QKL_ACCOUNT_QKLSESSIONROLLBACK_H_

#include <memory>

class QKLCookie;
class QKLCookieStorage;
class QKLLoginManager;

// The session as it was before a session-granting request. The transport makes the granted
// cookie current before the reply is read; when the reply then turns out unusable, restore()
// puts the earlier session back (or none), so no half-made session is left behind.
// Main thread only.
class QKLSessionRollback {
 public:
  QKLSessionRollback(QKLLoginManager& login, QKLCookieStorage& cookies);

  // Makes the cookie that was current at construction current again, stored as it was, and drops
  // a granted cookie of another user from the cookie storage. Nothing when nothing changed.
  void restore();

 private:
  QKLLoginManager& login_;
  QKLCookieStorage& cookies_;
  std::shared_ptr<QKLCookie> previous_;
};

#endif  // QKL_ACCOUNT_QKLSESSIONROLLBACK_H_
