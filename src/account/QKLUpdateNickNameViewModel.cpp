/*
 * Sends a nickname change and, once a reply arrives, updates the profile and has the interface
 * rebuilt before the subscriber sees the reply.
 */
#include "account/QKLUpdateNickNameViewModel.h"

#include "account/ProfileEdits.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

QKLUpdateNickNameViewModel::QKLUpdateNickNameViewModel(QKLThriftSession& session, QKLUserProfileManager& profile,
                                                       QKLLoginManager& login)
    : session_(session), profile_(profile), login_(login) {}

qkl::Signal<std::shared_ptr<QKLModifyUserInfoRsp>> QKLUpdateNickNameViewModel::updateUserNameWithNickName(
    const std::string& nickName) {
  auto request = std::make_shared<QKLModifyUserInfoReq>();
  request->setModifyMask(256);
  request->setNickname(nickName);
  // An error skips the doNext step, so the profile keeps the old name then.
  return lifetime_.bind(
      session_.send<QKLModifyUserInfoRsp>(request).doNext([this, nickName](const std::shared_ptr<QKLModifyUserInfoRsp>&) {
        // The profile changes first, so that the rebuilt interface can already show the new name.
        qkl::ProfileEdits::applyNickName(profile_, nickName);
        login_.rebuildInterface();
      }));
}
