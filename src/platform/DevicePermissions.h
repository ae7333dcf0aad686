#ifndef QKL_PLATFORM_DEVICEPERMISSIONS_H_
#define QKL_PLATFORM_DEVICEPERMISSIONS_H_

namespace qkl {

// What the client may ask the device for.
enum class DeviceResource { kPhotoLibrary, kCamera, kLocation };

// Whether the user lets the client use a resource. The first four keep the phone's values; a
// device without the resource (no camera on a desktop) reports kNotAvailable.
enum class AuthorizationStatus : int {
  kNotDetermined = 0,
  kRestricted = 1,
  kDenied = 2,
  kAuthorized = 3,
  kNotAvailable = 4,
};

// The device's answer on access to photos, camera and location. It never asks the user.
// Thread-safe.
class DevicePermissions {
 public:
  virtual ~DevicePermissions() = default;

  // The status now; read anew at every call, so a change in the settings counts at once.
  virtual AuthorizationStatus authorizationStatus(DeviceResource resource) const = 0;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_DEVICEPERMISSIONS_H_
