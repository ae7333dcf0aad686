#ifndef QKL_PLATFORM_FAKEDEVICEPERMISSIONS_H_
#define QKL_PLATFORM_FAKEDEVICEPERMISSIONS_H_

#include <map>
#include <mutex>

#include "platform/DevicePermissions.h"

namespace qkl {

// Device permissions scripted by a test; every resource starts as on Linux (camera not
// available, the rest authorised). Thread-safe.
class FakeDevicePermissions final : public DevicePermissions {
 public:
  void setStatus(DeviceResource resource, AuthorizationStatus status);
  AuthorizationStatus authorizationStatus(DeviceResource resource) const override;

 private:
  mutable std::mutex mutex_;
  std::map<DeviceResource, AuthorizationStatus> statuses_;  // guarded by mutex_
};

}  // namespace qkl

#endif  // QKL_PLATFORM_FAKEDEVICEPERMISSIONS_H_
