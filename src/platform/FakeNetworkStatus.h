#ifndef QKL_PLATFORM_FAKENETWORKSTATUS_H_
#define QKL_PLATFORM_FAKENETWORKSTATUS_H_

#include <functional>
#include <optional>
#include <map>
#include <mutex>

#include "platform/NetworkStatus.h"

namespace qkl {

// A network state that tests set; every set() tells the watchers at once, on the calling thread.
// Thread-safe.
class FakeNetworkStatus final : public NetworkStatus {
 public:
  Snapshot current() override;
  std::optional<Disposable> watch(std::function<void()> changed) override;

  void set(Snapshot snapshot);
  // Shorthands: nothing up; a LAN ("eth0") or a modem ("wwan0") carrying the default route.
  void setOffline() { set(Snapshot{}); }
  void setLan() { set(Snapshot{true, "eth0"}); }
  void setCellular() { set(Snapshot{true, "wwan0"}); }

 private:
  std::mutex mutex_;
  Snapshot snapshot_;                                // guarded by mutex_
  std::map<int, std::function<void()>> watchers_;    // guarded by mutex_
  int nextWatcher_ = 0;                              // guarded by mutex_
};

}  // namespace qkl

#endif  // QKL_PLATFORM_FAKENETWORKSTATUS_H_
