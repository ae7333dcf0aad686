#ifndef QKL_ACCOUNT_SETUSERIMAGEVIEWMODEL_H_
#define QKL_ACCOUNT_SETUSERIMAGEVIEWMODEL_H_

#include <memory>
#include <string>

#include "account/ViewModelLifetime.h"
#include "foundation/Signal.h"
#include "platform/JpegScaler.h"
#include "viewmodel/ViewModel.h"

class QKLChangeUserInfoRsp;
class QKLLoginManager;
class QKLThriftSession;
class QKLUserProfileManager;

// The signed-in user's avatar: the picture goes to object storage, its URL to the service.
// Main thread only; its signals deliver on the main thread and end with the view model.
class SetUserImageViewModel : public ViewModel {
 public:
  // Result code of a picture that could not be staged for upload.
  static constexpr int64_t kNotStagedCode = -1;

  // REQUIRES: the collaborators outlive the view model.
  SetUserImageViewModel(QKLThriftSession& session, QKLUserProfileManager& profile, QKLLoginManager& login);

  // Uploads `image` and makes its URL the avatar (setAvatarWithURLString()); completes without a
  // value, or fails with the upload's or the change's error.
  qkl::Signal<bool> setAvatar(const qkl::RgbImage& image);
  // Makes `url` the avatar on the service. After the reply the login user carries it, the profile
  // is saved and the login history shows it; then the reply is sent.
  qkl::Signal<std::shared_ptr<QKLChangeUserInfoRsp>> setAvatarWithURLString(const std::string& url);

 private:
  QKLThriftSession& session_;
  QKLUserProfileManager& profile_;
  QKLLoginManager& login_;
  qkl::ViewModelLifetime lifetime_;
};

#endif  // QKL_ACCOUNT_SETUSERIMAGEVIEWMODEL_H_
