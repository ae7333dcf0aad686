#ifndef QKL_PROFILE_QKLUSERPROFILEFORVISITORMODEL_H_
#define QKL_PROFILE_QKLUSERPROFILEFORVISITORMODEL_H_

#include <memory>

#include "profile/ProfileLayoutViewModel.h"

class QKLUserInfo;

namespace qkl {

// The visitor's profile tab: the avatar and nickname, then in one list what other roles reach
// through their settings (password, cache, about) with feedback and the invitation. Nothing is
// requested or stored.
// Main thread only.
class QKLUserProfileForVisitorModel : public ProfileLayoutViewModel {
 public:
  static constexpr const char* kClassName = "QKLUserProfileForVisitorModel";

  explicit QKLUserProfileForVisitorModel(ProfileServices services);

  void buildLayoutStorage() override;

  const std::shared_ptr<QKLUserInfo>& userInfo() const { return userInfo_; }

 private:
  std::shared_ptr<QKLUserInfo> userInfo_;
};

}  // namespace qkl

#endif  // QKL_PROFILE_QKLUSERPROFILEFORVISITORMODEL_H_
