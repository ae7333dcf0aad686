/*
 * Registers an account by phone in two calls. fetchSMS() has the base class request a code and
 * keep the action id of its reply; registerWithPhone() then sends that id along with the code. The
 * reply handler first looks for the login user among the returned roles, and only if one matches
 * does it fill the profile, set the login user, record the login and load the user's data.
 */
#include "account/QKLPersonRegisterViewModel.h"

#include "foundation/ErrorReason.h"
#include "platform/Crypto.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

QKLPersonRegisterViewModel::QKLPersonRegisterViewModel(QKLThriftSession& session, QKLUserProfileManager& profile,
                                                       QKLLoginManager& login)
    : QKLVerifyCodeViewModel(session), profile_(profile), login_(login) {}

qkl::Signal<int64_t> QKLPersonRegisterViewModel::fetchSMS(const std::string& phone) {
  return requestCode(QKLSendShortMsgReq::initWithPhoneNumber(phone, 1));
}

qkl::Signal<std::shared_ptr<QKLRegisterUserRsp>> QKLPersonRegisterViewModel::registerWithPhone(
    const std::string& phone, const std::string& password, const std::string& verifyCode) {
  auto request = std::make_shared<QKLRegisterUserReq>();
  request->setTel(phone);
  request->setPassword(qkl::md5Hex(password));
  request->setVerifyCode(verifyCode);
  // Read at the call, not on subscription, so the code's reply must have arrived by now; before
  // any such reply the id is 0.
  request->setActionId(actionID_);
  using Reply = std::shared_ptr<QKLRegisterUserRsp>;
  qkl::Signal<Reply> registered = session_.send<QKLRegisterUserRsp>(request).flattenMap([this](const Reply& reply) {
    std::shared_ptr<QKLUserInfo> user;
    if (reply && reply->userInfoList() && reply->loginUserIdIsSet()) {
      for (const auto& role : *reply->userInfoList()) {
        if (role && role->userId() == reply->loginUserId()) {
          user = role;
          break;
        }
      }
    }
    if (!user) {
      // Nothing of a reply without the account's role is kept, and no user data is loaded.
      profile_.setRoleList(nullptr);
      return qkl::Signal<Reply>::error(errorWithCode(kNoLoginUserCode, std::string("未找到有效的登录用户")));
    }
    profile_.setRoleList(std::make_shared<QKLUserProfileManager::UserList>(*reply->userInfoList()));
    // The login user is looked up through the profile by id, so the role list has to be in place
    // first.
    profile_.setLoginUser(profile_.userInfoWithId(user->userId()));
    login_.userloggedIn(profile_.loginUser());
    login_.loadUser();
    return qkl::Signal<Reply>::just(reply);
  });
  return lifetime_.bind(registered);
}
