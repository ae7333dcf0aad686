/*
 * Builds one password request from the values set beforehand. They are read when updatePassword()
 * is called, so later setter calls do not change a signal already returned.
 */
#include "account/SetPwdViewModel.h"

#include "platform/Crypto.h"
#include "protocol/accounts/AccountsTypes.h"
#include "transport/QKLThriftSession.h"

SetPwdViewModel::SetPwdViewModel(QKLThriftSession& session) : session_(session) {}

qkl::Signal<std::shared_ptr<QKLChangeUserInfoRsp>> SetPwdViewModel::updatePassword(const std::string& newPassword) {
  auto request = std::make_shared<QKLChangeUserInfoReq>();
  request->setType(changeType_);
  if (oldPassword_ && !oldPassword_->empty()) request->setOldValue(qkl::md5Hex(*oldPassword_));
  request->setActionId(actionID_);
  request->setContent(verifyCode_);
  request->setUserName(account_);
  // Both passwords are hashed in this method, so callers pass them as plain text.
  request->setNewValue(qkl::md5Hex(newPassword));
  return lifetime_.bind(session_.send<QKLChangeUserInfoRsp>(request));
}
