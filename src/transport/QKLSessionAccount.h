#ifndef QKL_TRANSPORT_QKLSESSIONACCOUNT_H_
#define QKL_TRANSPORT_QKLSESSIONACCOUNT_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "foundation/Clock.h"

// The service session as the transport sees it: the values of the current session cookie that
// go into every request header, or that a session-granting reply carries.
struct QKLSessionCredentials {
  std::string userName;
  int64_t userId = 0;
  std::string token;
  std::string refreshToken;
  std::optional<std::map<std::string, std::string>> ext;
  std::optional<qkl::Clock::TimePoint> expiredDate;
};

// What the service session needs of the signed-in account: the login manager's cookie, the
// profile's login user and the account library's device identifier. The accounts layer
// implements it; the session never reaches those managers itself.
//
// Thread rule per member.
class QKLSessionAccount {
 public:
  virtual ~QKLSessionAccount() = default;

  // Any thread: the current session cookie's values, none when nobody is signed in.
  virtual std::optional<QKLSessionCredentials> currentCredentials() = 0;
  // Any thread: the signed-in user's account name, empty when nobody is signed in.
  virtual std::string loginAccountName() = 0;
  // Any thread: the account library's identifier of this device, none when it has none.
  virtual std::optional<std::string> deviceIdentifier() = 0;

  // Callback queue: a sign-in, role-switch or registration reply granted a new session; store
  // it and make it current before the reply is delivered.
  virtual void sessionGranted(const QKLSessionCredentials& credentials) = 0;
  // Callback queue: the signed-in user `userId` changed the mobile number or account name
  // their session is known by; rename the current cookie and store it again. Does nothing when
  // the current cookie belongs to another user.
  virtual void sessionUserRenamed(int64_t userId, const std::string& userName) = 0;

  // Main thread: the re-login alert is on screen; the signed-in user is no longer valid.
  virtual void loginUserInvalidated() = 0;
  // Main thread: the re-login alert was confirmed; clear the user's local session data, then
  // rebuild the root interface (the sign-in screens).
  virtual void signOutAfterInvalidSession() = 0;
};

#endif  // QKL_TRANSPORT_QKLSESSIONACCOUNT_H_
