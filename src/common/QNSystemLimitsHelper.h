#ifndef QKL_COMMON_QNSYSTEMLIMITSHELPER_H_
#define QKL_COMMON_QNSYSTEMLIMITSHELPER_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/DevicePermissions.h"

namespace qkl {

// Tells a screen whether it may use the photo library, the camera or the location, and when the
// user has refused it, shows an alert that says where in the settings to allow it. It asks for
// no permission and opens nothing: a permission never asked for counts as allowed. A resource the
// device lacks is not allowed either; for the camera (absent on Linux) the alert says so, for the
// others it is the alert of a refusal.
// Reads the status anew at each call. Thread rule: main thread only.
class QNSystemLimitsHelper {
 public:
  // Shows an alert with `title`, no message and the single button `button`; `onTap` runs when
  // the button is tapped. Returns at once, without waiting for the user.
  using AlertPresenter =
      std::function<void(const std::string& title, const std::string& button, std::function<void()> onTap)>;

  // Alert titles.
  static constexpr const char* kPhotoLibraryDeniedTitle = "请在iPhone/iPad的“设置-隐私-照片”选项中，允许访问照片";
  static constexpr const char* kCameraDeniedTitle = "请在iPhone/iPad的“设置-隐私-相机”选项中，允许访问相机";
  static constexpr const char* kLocationDeniedTitle = "请在iPhone/iPad的“设置-隐私-位置服务”选项中，允许访问位置";
  static constexpr const char* kCameraNotAvailableTitle = "此设备没有可用的相机";
  static constexpr const char* kConfirmButton = "确定";

  QNSystemLimitsHelper(std::shared_ptr<const DevicePermissions> permissions, AlertPresenter presentAlert);

  // The running client core's helper, made once by the core. REQUIRES: a core is running.
  static std::shared_ptr<QNSystemLimitsHelper> shared();

  // Each stores in `*answer` (when given) whether access is allowed: every status but denied and
  // not available. When it is not allowed the alert is shown, and `confirmBlock` (when given)
  // runs once its button is tapped.
  void canAccessAssetLibrary(bool* answer, std::function<void()> confirmBlock = {}) const;
  void canAccessAssetCamera(bool* answer, std::function<void()> confirmBlock = {}) const;
  void canAccessAssetLocation(bool* answer, std::function<void()> confirmBlock = {}) const;

 private:
  void check(DeviceResource resource, const char* deniedTitle, const char* notAvailableTitle,
             bool* answer, std::function<void()> confirmBlock) const;

  const std::shared_ptr<const DevicePermissions> permissions_;
  const AlertPresenter presentAlert_;
};

}  // namespace qkl

#endif  // QKL_COMMON_QNSYSTEMLIMITSHELPER_H_
