/*
 * Turns the login manager's cookie into session credentials and back, and passes on account
 * events. A granted or renamed session goes out as a newly built cookie, first to the cookie
 * storage and then to the login manager, whose cookie is the one read back here.
 */
#include "session/QKLClientSessionAccount.h"

#include <memory>

#include "storage/QKLUserProfileManager.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"

// The profile may be null: the login account name is then empty and invalidating the login user
// does nothing.
QKLClientSessionAccount::QKLClientSessionAccount(QKLLoginManager& login, QKLCookieStorage& cookies,
                                                 QKLUserProfileManager* profile, DeviceIdentifier deviceIdentifier)
    : login_(login), cookies_(cookies), profile_(profile), deviceIdentifier_(std::move(deviceIdentifier)) {}

// Without a cookie there are no credentials at all; with one, a missing name or token becomes an
// empty string, so callers must test for empty.
std::optional<QKLSessionCredentials> QKLClientSessionAccount::currentCredentials() {
  auto cookie = login_.cookie();
  if (!cookie) return std::nullopt;
  QKLSessionCredentials credentials;
  credentials.userName = cookie->userName().value_or("");
  credentials.userId = cookie->userId();
  credentials.token = cookie->token().value_or("");
  credentials.refreshToken = cookie->refreshToken().value_or("");
  credentials.ext = cookie->ext();
  credentials.expiredDate = cookie->expiredDate();
  return credentials;
}

std::string QKLClientSessionAccount::loginAccountName() {
  return profile_ ? profile_->loginAccountName() : std::string();
}

std::optional<std::string> QKLClientSessionAccount::deviceIdentifier() {
  // An unset callback yields no identifier instead of being called.
  return deviceIdentifier_ ? deviceIdentifier_() : std::nullopt;
}

void QKLClientSessionAccount::sessionGranted(const QKLSessionCredentials& credentials) {
  auto cookie = std::make_shared<QKLCookie>();
  cookie->setUserName(credentials.userName);
  cookie->setUserId(credentials.userId);
  cookie->setToken(credentials.token);
  cookie->setRefreshToken(credentials.refreshToken);
  cookie->setExpiredDate(credentials.expiredDate);
  cookie->setExt(credentials.ext);
  // The cookie is completely filled before either holder receives it.
  cookies_.setCookie(cookie);
  login_.setCookie(cookie);
}

void QKLClientSessionAccount::sessionUserRenamed(int64_t userId, const std::string& userName) {
  // A renamed copy replaces the current cookie: readers on other threads never see a cookie
  // changing under them.
  auto current = login_.cookie();
  // Drops a rename that comes after sign-out or an account change: one for user 7 is ignored while
  // user 9 is current.
  if (!current || current->userId() != userId) return;
  auto renamed = std::make_shared<QKLCookie>(*current);
  renamed->setUserName(userName);
  cookies_.setCookie(renamed);
  login_.setCookie(renamed);
}

void QKLClientSessionAccount::loginUserInvalidated() {
  if (profile_) profile_->setLoginUser(nullptr);
}

void QKLClientSessionAccount::signOutAfterInvalidSession() {
  // The user is cleaned before the interface is rebuilt, so the rebuild follows the sign-out.
  login_.cleanUser();
  login_.rebuildInterface();
}
