/*
 * Sends a password change as the same request class that the avatar change uses. Type 1 marks it
 * here, against type 0 there, and both values are MD5 hex digests of the UTF-8 text given.
 */
#include "account/UpdatePwdViewModel.h"

#include "platform/Crypto.h"
#include "protocol/accounts/AccountsTypes.h"
#include "transport/QKLThriftSession.h"

UpdatePwdViewModel::UpdatePwdViewModel(QKLThriftSession& session) : session_(session) {}

qkl::Signal<std::shared_ptr<QKLChangeUserInfoRsp>> UpdatePwdViewModel::changePassword(const std::string& oldPassword,
                                                                                      const std::string& newPassword) {
  auto request = std::make_shared<QKLChangeUserInfoReq>();
  request->setType(1);
  request->setOldValue(qkl::md5Hex(oldPassword));
  request->setNewValue(qkl::md5Hex(newPassword));
  return lifetime_.bind(session_.send<QKLChangeUserInfoRsp>(request));
}
