/*
 * Replaces the avatar in two steps: an upload task yields a URL, then a change request of type 0
 * carries that URL to the service. setAvatar() feeds the first step's value into
 * setAvatarWithURLString(), and the local user, the saved profile and the login history change
 * after the service has replied.
 */
#include "account/SetUserImageViewModel.h"

#include <any>

#include "foundation/ErrorReason.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLUserProfileManager.h"
#include "taskqueue/QKLUploadTask.h"
#include "transport/QKLThriftSession.h"

SetUserImageViewModel::SetUserImageViewModel(QKLThriftSession& session, QKLUserProfileManager& profile,
                                             QKLLoginManager& login)
    : session_(session), profile_(profile), login_(login) {}

qkl::Signal<bool> SetUserImageViewModel::setAvatar(const qkl::RgbImage& image) {
  std::shared_ptr<QKLUploadTask> task = QKLUploadTask::taskWithAvatar(image);
  if (!task) return qkl::Signal<bool>::error(errorWithCode(kNotStagedCode, std::string("图片保存失败")));
  qkl::Signal<bool> changed = task->resume().flattenMap([this](const std::any& value) {
    // The pointer form of any_cast gives null for another type instead of throwing, so a value
    // that is not a string ends as an error signal, like an empty URL.
    const std::string* url = std::any_cast<std::string>(&value);
    if (url == nullptr || url->empty()) {
      return qkl::Signal<bool>::error(errorWithCode(kNotStagedCode, std::string("上传失败")));
    }
    return setAvatarWithURLString(*url).map([](const std::shared_ptr<QKLChangeUserInfoRsp>&) { return true; }).ignoreValues();
  });
  // The outer bind covers the upload too, so the lambda holding `this` does not run once the view
  // model is gone.
  return lifetime_.bind(changed);
}

qkl::Signal<std::shared_ptr<QKLChangeUserInfoRsp>> SetUserImageViewModel::setAvatarWithURLString(const std::string& url) {
  auto request = std::make_shared<QKLChangeUserInfoReq>();
  request->setType(0);
  if (profile_.loginUser()) request->setOldValue(profile_.loginUser()->avatarURL());
  request->setNewValue(url);
  return lifetime_.bind(
      session_.send<QKLChangeUserInfoRsp>(request).doNext([this, url](const std::shared_ptr<QKLChangeUserInfoRsp>&) {
        // Looked up when the reply arrives, not when the request is sent: with no login user by
        // then, nothing is stored, yet the reply still passes on.
        std::shared_ptr<QKLUserInfo> user = profile_.loginUser();
        if (!user) return;
        user->setAvatarURL(url);
        profile_.save();
        // The history shows the new face on the sign-in screen.
        login_.userloggedIn(user);
      }));
}
