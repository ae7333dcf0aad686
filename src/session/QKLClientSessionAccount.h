#ifndef QKL_SESSION_QKLCLIENTSESSIONACCOUNT_H_
#define QKL_SESSION_QKLCLIENTSESSIONACCOUNT_H_

#include <functional>
#include <optional>
#include <string>

#include "transport/QKLSessionAccount.h"

class QKLCookieStorage;
class QKLLoginManager;
class QKLUserProfileManager;

// The session's account over the client's own managers: the login manager's cookie, the cookie
// storage, the profile's login user and the account library's device identifier.
//
// Thread rule: as QKLSessionAccount. The login user's account name comes from the profile's
// thread-safe snapshot, never from the main-thread-only profile itself.
class QKLClientSessionAccount final : public QKLSessionAccount {
 public:
  using DeviceIdentifier = std::function<std::optional<std::string>()>;

  // REQUIRES: the managers outlive this object; `profile` may be null (no account name).
  QKLClientSessionAccount(QKLLoginManager& login, QKLCookieStorage& cookies, QKLUserProfileManager* profile,
                          DeviceIdentifier deviceIdentifier);

  std::optional<QKLSessionCredentials> currentCredentials() override;
  std::string loginAccountName() override;
  std::optional<std::string> deviceIdentifier() override;
  void sessionGranted(const QKLSessionCredentials& credentials) override;
  void sessionUserRenamed(int64_t userId, const std::string& userName) override;
  void loginUserInvalidated() override;
  void signOutAfterInvalidSession() override;

 private:
  QKLLoginManager& login_;
  QKLCookieStorage& cookies_;
  QKLUserProfileManager* const profile_;
  const DeviceIdentifier deviceIdentifier_;
};

#endif  // QKL_SESSION_QKLCLIENTSESSIONACCOUNT_H_
