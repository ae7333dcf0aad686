/*
 * Sends the request that sets the custom account name and applies the name to the local profile
 * only when a reply arrives.
 */
#include "account/QKLBindUserNameViewModel.h"

#include "account/ProfileEdits.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

QKLBindUserNameViewModel::QKLBindUserNameViewModel(QKLThriftSession& session, QKLUserProfileManager& profile,
                                                   QKLLoginManager& login)
    : session_(session), profile_(profile), login_(login) {}

qkl::Signal<std::shared_ptr<QKLModifyUserInfoRsp>> QKLBindUserNameViewModel::BindUserNameWithName(const std::string& name) {
  auto request = std::make_shared<QKLModifyUserInfoReq>();
  request->setModifyMask(128);
  request->setIsBind(true);
  request->setCustomId(name);
  // Compares the old custom name with the account name; after applyCustomId() has stored the new
  // one, the comparison could no longer tell that the account was named by it.
  const bool renameAccount = qkl::ProfileEdits::accountNamedByCustomId(profile_);
  // The subscriber sees the reply after the profile has changed; binding to lifetime_ matters
  // because the callback uses `this`.
  return lifetime_.bind(session_.send<QKLModifyUserInfoRsp>(request).doNext(
      [this, name, renameAccount](const std::shared_ptr<QKLModifyUserInfoRsp>&) {
        qkl::ProfileEdits::applyCustomId(profile_, login_, name, renameAccount);
      }));
}
