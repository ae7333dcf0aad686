#ifndef QKL_PROFILE_QKLUSERPROFILEVIEWMODEL_H_
#define QKL_PROFILE_QKLUSERPROFILEVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Signal.h"
#include "profile/ProfileLayoutViewModel.h"

class QKLUserInfo;
class VQGetUserProfilePluginListRsp;
class VQPlugin;

namespace qkl {

// The profile tab of every role but the visitor: the user's header with a warning while no
// mobile number is bound, the album, the credit garden (teachers and school staff), the plugin
// entries the service sends with their badges, settings, feedback and the invitation.
//
// The plugin list is asked once per user when the tab first comes into view; a failed request
// is asked again at the next activation. The last non-empty list is kept in the user's store and
// shown at the next start until a reply replaces it.
// Main thread only.
class QKLUserProfileViewModel : public ProfileLayoutViewModel {
 public:
  static constexpr const char* kClassName = "QKLUserProfileViewModel";
  static constexpr const char* kPluginStoreKey = "QKLUserProfileViewModel.VQGetUserProfilePluginListReq";

  explicit QKLUserProfileViewModel(ProfileServices services);
  ~QKLUserProfileViewModel() override;

  void buildLayoutStorage() override;

  // Sends the plugin request when subscribed; the reply replaces the list (and a non-empty one
  // is stored) before it is delivered.
  Signal<std::shared_ptr<VQGetUserProfilePluginListRsp>> fetchPlugIn();
  void refreshPlugIn();

  const std::shared_ptr<QKLUserInfo>& userInfo() const { return userInfo_; }
  const std::vector<std::shared_ptr<VQPlugin>>& plugInList() const { return plugInList_; }
  int64_t uid() const { return uid_; }

 private:
  void createCreditLayout(ProfileSection& section);
  ProfileRow headerRow();

  std::shared_ptr<QKLUserInfo> userInfo_;
  std::vector<std::shared_ptr<VQPlugin>> plugInList_;
  int64_t uid_ = 0;
  ScopedDisposable requests_;
  ScopedDisposable activations_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_PROFILE_QKLUSERPROFILEVIEWMODEL_H_
