#ifndef QKL_PLATFORM_LINUXDEVICEPERMISSIONS_H_
#define QKL_PLATFORM_LINUXDEVICEPERMISSIONS_H_

#include "platform/DevicePermissions.h"

namespace qkl {

// Linux has no per-application privacy settings: photos are files the user picks and location
// is granted; the client has no camera, so the camera is not available.
// Stateless; thread-safe.
class LinuxDevicePermissions final : public DevicePermissions {
 public:
  AuthorizationStatus authorizationStatus(DeviceResource resource) const override;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_LINUXDEVICEPERMISSIONS_H_
