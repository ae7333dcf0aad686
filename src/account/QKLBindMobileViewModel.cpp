/*
 * Sends the request that binds a mobile number and, once the reply is in, carries the number into
 * the local profile. Nothing local changes when the request fails, because the update hangs on the
 * reply.
 */
#include "account/QKLBindMobileViewModel.h"

#include "account/ProfileEdits.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

QKLBindMobileViewModel::QKLBindMobileViewModel(QKLThriftSession& session, QKLUserProfileManager& profile,
                                               QKLLoginManager& login)
    : QKLVerifyCodeViewModel(session), profile_(profile), login_(login) {}

qkl::Signal<std::shared_ptr<QKLModifyUserInfoRsp>> QKLBindMobileViewModel::ModifyUserMobile(const std::string& phone,
                                                                                           const std::string& code) {
  auto request = std::make_shared<QKLModifyUserInfoReq>();
  request->setModifyMask(32);
  request->setVerifyCode(code);
  request->setActionId(actionID_);
  request->setTel(phone);
  request->setIsBind(true);
  // Decided before sending, while the profile still has the old number: with name and number both
  // "100" and a new number "200", the test gives true now but would give false once the number is
  // "200".
  const bool renameAccount = qkl::ProfileEdits::accountNamedByMobile(profile_);
  // doNext updates the profile before the subscriber receives the reply. The callback captures
  // `this`, so the signal has to stay bound to lifetime_, which ends it with the view model.
  return lifetime_.bind(session_.send<QKLModifyUserInfoRsp>(request).doNext(
      [this, phone, renameAccount](const std::shared_ptr<QKLModifyUserInfoRsp>&) {
        qkl::ProfileEdits::applyMobilePhone(profile_, login_, phone, renameAccount);
      }));
}
