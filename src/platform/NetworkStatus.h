#ifndef QKL_PLATFORM_NETWORKSTATUS_H_
#define QKL_PLATFORM_NETWORKSTATUS_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Disposable.h"

namespace qkl {

// The state of the machine's network as the operating system reports it, and word when it may
// have changed. Both reachability monitors of the client read it and keep their own status codes.
// Implementations are thread-safe.
class NetworkStatus {
 public:
  struct Snapshot {
    // An interface other than loopback is up and running.
    bool anyInterfaceUp = false;
    // The interface of the default route (IPv4 first, then IPv6); empty when there is none.
    std::string defaultRouteInterface;

    // A remote host can be reached: an interface is up and a default route leaves through one.
    bool reachable() const { return anyInterfaceUp && !defaultRouteInterface.empty(); }
    // The default route leaves through a cellular modem.
    bool cellular() const { return reachable() && isCellularInterface(defaultRouteInterface); }

    bool operator==(const Snapshot&) const = default;
  };

  virtual ~NetworkStatus() = default;

  // The state now; an unreadable state reads as nothing up.
  virtual Snapshot current() = 0;

  // Calls `changed` (from a thread of the implementation's) whenever the state may have changed,
  // until the returned disposable is disposed; once dispose() returns the callback no longer runs.
  // None when changes cannot be watched.
  virtual std::optional<Disposable> watch(std::function<void()> changed) = 0;

  // Cellular modems: "wwan*", "ppp*" and "rmnet*".
  static bool isCellularInterface(std::string_view name) {
    return name.starts_with("wwan") || name.starts_with("ppp") || name.starts_with("rmnet");
  }
};

}  // namespace qkl

#endif  // QKL_PLATFORM_NETWORKSTATUS_H_
