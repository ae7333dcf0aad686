/*
 * Sends a change of mobile number and carries the new number into the profile and login state
 * after the reply, before the subscriber receives it. On an error that step is skipped and the old
 * number stays.
 */
#include "account/QKLUserMobileViewModel.h"

#include "account/ProfileEdits.h"
#include "platform/Crypto.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

QKLUserMobileViewModel::QKLUserMobileViewModel(QKLThriftSession& session, QKLUserProfileManager& profile,
                                               QKLLoginManager& login)
    : session_(session), profile_(profile), login_(login) {}

qkl::Signal<std::shared_ptr<QKLModifyUserInfoRsp>> QKLUserMobileViewModel::ModifyUserMobile(const std::string& phone,
                                                                                           const std::string& password,
                                                                                           const std::string& code,
                                                                                           int64_t actionId) {
  auto request = std::make_shared<QKLModifyUserInfoReq>();
  request->setModifyMask(32);
  request->setPassword(qkl::md5Hex(password));
  request->setVerifyCode(code);
  // The id comes from the caller, because this class requests no SMS code itself; it has to belong
  // to `code`.
  request->setActionId(actionId);
  request->setTel(phone);
  // Decided now, while the profile still holds the old number, and kept for the reply handler,
  // which replaces that number.
  const bool renameAccount = qkl::ProfileEdits::accountNamedByMobile(profile_);
  return lifetime_.bind(session_.send<QKLModifyUserInfoRsp>(request).doNext(
      [this, phone, renameAccount](const std::shared_ptr<QKLModifyUserInfoRsp>&) {
        qkl::ProfileEdits::applyMobilePhone(profile_, login_, phone, renameAccount);
      }));
}
