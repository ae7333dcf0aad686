/*
 * Answers from a fixed switch with no system query; a value outside the listed cases also falls
 * through to authorized.
 */
#include "platform/LinuxDevicePermissions.h"

namespace qkl {

AuthorizationStatus LinuxDevicePermissions::authorizationStatus(DeviceResource resource) const {
  switch (resource) {
    case DeviceResource::kCamera:
      return AuthorizationStatus::kNotAvailable;
    case DeviceResource::kPhotoLibrary:
    case DeviceResource::kLocation:
      break;
  }
  return AuthorizationStatus::kAuthorized;
}

}  // namespace qkl
