#ifndef QKL_PLATFORM_LINUXNETWORKSTATUS_H_
#define QKL_PLATFORM_LINUXNETWORKSTATUS_H_

#include <functional>
#include <memory>

#include "platform/NetworkStatus.h"

namespace qkl {

// The network state from the Linux interface list and routing tables; changes are announced by a
// route netlink socket, one per watch, read on a thread of its own (no polling).
// Thread-safe.
class LinuxNetworkStatus final : public NetworkStatus {
 public:
  // The one status of the process (it holds no state of its own).
  static std::shared_ptr<LinuxNetworkStatus> shared();

  LinuxNetworkStatus();
  // Watches read `openAnnouncements()` (a datagram socket it hands over, or -1) in place of the
  // route netlink socket: tests announce changes through a socket pair.
  explicit LinuxNetworkStatus(std::function<int()> openAnnouncements);

  Snapshot current() override;
  std::optional<Disposable> watch(std::function<void()> changed) override;

 private:
  // Constant after construction.
  const std::function<int()> openAnnouncements_;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_LINUXNETWORKSTATUS_H_
