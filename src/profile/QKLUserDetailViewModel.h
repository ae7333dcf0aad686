#ifndef QKL_PROFILE_QKLUSERDETAILVIEWMODEL_H_
#define QKL_PROFILE_QKLUSERDETAILVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "profile/ProfileLayoutViewModel.h"

class QKLChangeUserInfoRsp;
class QKLModifyUserInfoRsp;
class QKLUploadTask;
class QKLUserInfo;

namespace qkl {

struct RgbImage;

// The signed-in user's own details, by role: avatar, user name, mobile number, name, gender,
// birthday, school, classes, position, the child's details (parents) or the parent's number
// (pupils), and the sign-out button under the table. Avatar, gender and birthday change here;
// each change updates the signed-in user, saves it and is announced on the profile's update
// channel, on which this table (and the profile tabs) rebuild.
//
// The change requests end with the view model; an avatar upload already under way finishes,
// but no change request follows it.
// Main thread only; signals deliver on the main thread.
class QKLUserDetailViewModel : public ProfileLayoutViewModel {
 public:
  static constexpr double kFooterHeight = 71;

  explicit QKLUserDetailViewModel(ProfileServices services);
  ~QKLUserDetailViewModel() override;

  // The record shown: the openers pass the signed-in user itself.
  const std::shared_ptr<QKLUserInfo>& userInfo() const { return userInfo_; }
  void setUserInfo(std::shared_ptr<QKLUserInfo> user) { userInfo_ = std::move(user); }

  void buildLayoutStorage() override;

  // "男" for 0, "女" for 1, "点击设置性别" otherwise.
  std::string gender() const;
  // The class names: those of the profile's class list, else the record's class names split at
  // "," and " " with empty pieces dropped (the record keeps them trimmed).
  std::vector<std::string> classNames();

  // Uploads `image` as the avatar and makes it the user's; delivers the change's reply.
  Signal<std::shared_ptr<QKLChangeUserInfoRsp>> uploadAvatar(const RgbImage& image);
  Signal<std::shared_ptr<QKLChangeUserInfoRsp>> updateUserAvatar(const std::string& url);
  Signal<std::shared_ptr<QKLModifyUserInfoRsp>> ModifyUserGender(int32_t gender);
  Signal<std::shared_ptr<QKLModifyUserInfoRsp>> ModifyUserBirthday(const std::string& birthday);
  // What "退出登录" does: the statistic, the account library's sign-out, the user's data
  // cleared and the sign-in interface shown.
  void logout();

  const std::shared_ptr<QKLUploadTask>& task() const { return task_; }

 private:
  void layoutAvatar(ProfileSection& section);
  void layoutAccountLayout(ProfileSection& section);
  void layoutPhoneNumberLayout(ProfileSection& section);
  void layoutNicknameLayout(ProfileSection& section);
  void layoutFamilyNameLayout(ProfileSection& section);
  void layoutGenderWithSection(ProfileSection& section, bool edit);
  void layoutBirthdayWithSection(ProfileSection& section, bool edit);
  void layoutSchoolWithSection(ProfileSection& section);
  void layoutClassWithSection(ProfileSection& section);
  void layoutPositionWithSection(ProfileSection& section);
  void layoutParentTelWithSection(ProfileSection& section);
  ProfileRow valueRow(const std::string& title, const std::string& detail) const;
  // The signed-in user after a change: saved and announced.
  void changed();
  template <class T>
  Signal<T> untilGone(Signal<T> signal) const {
    return signal.takeUntil(ended_.signal());
  }

  std::shared_ptr<QKLUserInfo> userInfo_;
  std::shared_ptr<QKLUploadTask> task_;
  ScopedDisposable work_;
  Subject<bool> ended_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_PROFILE_QKLUSERDETAILVIEWMODEL_H_
