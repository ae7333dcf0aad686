/*
 * Decides from the permission status whether a screen may use a resource, and presents an alert
 * when it may not. The three access methods differ only in the resource and titles they pass to
 * check(), which does the work. The answer is written before check() returns, while confirmBlock
 * waits for the alert's button.
 */
#include "common/QNSystemLimitsHelper.h"

#include <utility>

#include "foundation/RunningInstance.h"

namespace qkl {

QNSystemLimitsHelper::QNSystemLimitsHelper(std::shared_ptr<const DevicePermissions> permissions,
                                           AlertPresenter presentAlert)
    : permissions_(std::move(permissions)), presentAlert_(std::move(presentAlert)) {}

std::shared_ptr<QNSystemLimitsHelper> QNSystemLimitsHelper::shared() {
  return RunningShared<QNSystemLimitsHelper>::get("QNSystemLimitsHelper::shared");
}

void QNSystemLimitsHelper::canAccessAssetLibrary(bool* answer, std::function<void()> confirmBlock) const {
  // The same title is passed twice, so a missing library reads like a refused one.
  check(DeviceResource::kPhotoLibrary, kPhotoLibraryDeniedTitle, kPhotoLibraryDeniedTitle, answer, std::move(confirmBlock));
}

void QNSystemLimitsHelper::canAccessAssetCamera(bool* answer, std::function<void()> confirmBlock) const {
  check(DeviceResource::kCamera, kCameraDeniedTitle, kCameraNotAvailableTitle, answer, std::move(confirmBlock));
}

void QNSystemLimitsHelper::canAccessAssetLocation(bool* answer, std::function<void()> confirmBlock) const {
  check(DeviceResource::kLocation, kLocationDeniedTitle, kLocationDeniedTitle, answer, std::move(confirmBlock));
}

void QNSystemLimitsHelper::check(DeviceResource resource, const char* deniedTitle,
                                 const char* notAvailableTitle, bool* answer,
                                 std::function<void()> confirmBlock) const {
  if (answer) *answer = true;
  const AuthorizationStatus status = permissions_->authorizationStatus(resource);
  // A title left null means access is allowed; only the two statuses below set one.
  const char* title = nullptr;
  if (status == AuthorizationStatus::kDenied) title = deniedTitle;
  if (status == AuthorizationStatus::kNotAvailable) title = notAvailableTitle;
  if (!title) return;
  if (answer) *answer = false;
  // Without a presenter the answer is still false, but confirmBlock does not run.
  if (!presentAlert_) return;
  // The block is moved into the closure because the tap can come after check() has returned.
  presentAlert_(title, kConfirmButton, [confirmBlock = std::move(confirmBlock)] {
    if (confirmBlock) confirmBlock();
  });
}

}  // namespace qkl
