/*
 * Takes the login manager's cookie at construction and puts it back on restore(), so it must be
 * built before the request that may replace that cookie.
 */
#include "account/QKLSessionRollback.h"

#include "foundation/Log.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"

QKLSessionRollback::QKLSessionRollback(QKLLoginManager& login, QKLCookieStorage& cookies)
    : login_(login), cookies_(cookies), previous_(login.cookie()) {}

void QKLSessionRollback::restore() {
  auto granted = login_.cookie();
  if (granted == previous_) return;
  // A granted cookie of the same user is not deleted here, only one of another user.
  if (granted && (!previous_ || granted->userId() != previous_->userId())) cookies_.deleteCookie(granted);
  if (previous_) cookies_.setCookie(previous_);
  login_.setCookie(previous_);
  QKL_LOG_INFO("granted session dropped, userId={}", granted ? granted->userId() : 0);
}
