/*
 * Answers with the status a test has set for a resource, or else asks a LinuxDevicePermissions
 * made for the call, after releasing the lock on the map.
 */
#include "platform/FakeDevicePermissions.h"

#include "platform/LinuxDevicePermissions.h"

namespace qkl {

void FakeDevicePermissions::setStatus(DeviceResource resource, AuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  statuses_[resource] = status;
}

AuthorizationStatus FakeDevicePermissions::authorizationStatus(DeviceResource resource) const {
  {
    std::lock_guard lock(mutex_);
    if (auto it = statuses_.find(resource); it != statuses_.end()) return it->second;
  }
  return LinuxDevicePermissions().authorizationStatus(resource);
}

}  // namespace qkl
