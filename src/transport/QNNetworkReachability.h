#ifndef QKL_TRANSPORT_QNNETWORKREACHABILITY_H_
#define QKL_TRANSPORT_QNNETWORKREACHABILITY_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "foundation/Disposable.h"
#include "foundation/NotificationCenter.h"
#include "platform/NetworkStatus.h"

// Posted when the radio access technology of a cellular network changes.
inline constexpr const char* kCTRadioAccessTechnologyDidChangeNotification =
    "CTRadioAccessTechnologyDidChangeNotification";

// Radio access technologies that tell the generations apart.
inline constexpr const char* kCTRadioAccessTechnologyGPRS = "CTRadioAccessTechnologyGPRS";
inline constexpr const char* kCTRadioAccessTechnologyEdge = "CTRadioAccessTechnologyEdge";
inline constexpr const char* kCTRadioAccessTechnologyLTE = "CTRadioAccessTechnologyLTE";

// What kind of network the device is on: none, Wi-Fi (any wired or wireless LAN), or a cellular
// network of the second, third or fourth generation. The request statistics read status().
//
// Thread-safe: status() and scNetworkStatus() are atomic words (their first read may start the
// monitor); the monitor reports on its own
// thread; the cellular refinement runs on the main queue.
class QNNetworkReachability {
 public:
  // status() values.
  static constexpr uint64_t kStatusNone = 0;
  static constexpr uint64_t kStatusWiFi = 1;
  static constexpr uint64_t kStatus2G = 2;
  static constexpr uint64_t kStatus3G = 3;
  static constexpr uint64_t kStatus4G = 4;
  static constexpr uint64_t kStatusCellular = 5;  // technology not yet known

  // Reports of the host monitor (scNetworkStatus()).
  static constexpr uint64_t kNotReachable = 0;
  static constexpr uint64_t kReachableViaWiFi = 1;
  static constexpr uint64_t kReachableViaWWAN = 2;

  // Watches whether the network is reachable and how. start() calls `onChange` with each new
  // state from a thread of its own until the monitor is destroyed.
  class HostMonitor {
   public:
    virtual ~HostMonitor() = default;
    virtual void start(std::function<void(uint64_t)> onChange) = 0;
  };

  // The current radio access technology of a cellular modem; none when there is none.
  using RadioAccessTechnology = std::function<std::optional<std::string>()>;

  // Starts monitoring, or with `startNow` false at start() or the first read of the status,
  // whichever comes first (the monitor's first report is taken before that read returns). Radio
  // changes are observed on `center`. REQUIRES: `center` outlives this.
  QNNetworkReachability(std::unique_ptr<HostMonitor> monitor, RadioAccessTechnology radio,
                        qkl::NotificationCenter& center = qkl::NotificationCenter::defaultCenter(),
                        bool startNow = true);
  ~QNNetworkReachability();

  QNNetworkReachability(const QNNetworkReachability&) = delete;
  QNNetworkReachability& operator=(const QNNetworkReachability&) = delete;

  // The running client core's monitor. REQUIRES: a core is running.
  static std::shared_ptr<QNNetworkReachability> sharedInstance();
  // A monitor over the operating system's network status (the core's default); started at once,
  // or with `startNow` false as the constructor says.
  static std::shared_ptr<QNNetworkReachability> overOperatingSystem(bool startNow = true);

  // A monitor over `status`: reachable when an interface is up and a default route leaves through
  // one; WWAN when that route's interface is a cellular modem, else LAN. Reports the state at
  // start and at every change the status announces.
  static std::unique_ptr<HostMonitor> monitorOf(std::shared_ptr<qkl::NetworkStatus> status);

  // Starts the monitor if it has not started. Any thread; returns after its first report.
  void start();

  uint64_t status() {
    start();
    return status_;
  }
  uint64_t scNetworkStatus() {
    start();
    return scNetworkStatus_;
  }

  // Refines a cellular status() from the radio access technology, on the main queue.
  void updateCellularDetailStatus();

  // Calls `back` on the main queue each time the network becomes reachable after it was not,
  // until the returned disposable is disposed (then it no longer runs).
  qkl::Disposable observeNetworkBack(std::function<void()> back);

 private:
  struct Alive {
    std::atomic<bool> value{true};
  };
  void hostChanged(uint64_t state);

  const RadioAccessTechnology radio_;
  std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
  std::atomic<uint64_t> status_{kStatusNone};
  std::atomic<uint64_t> scNetworkStatus_{kNotReachable};
  std::mutex backMutex_;
  uint64_t nextBackId_ = 0;                                  // guarded by backMutex_
  std::map<uint64_t, std::function<void()>> backObservers_;  // guarded by backMutex_; main queue only
  qkl::Disposable radioObserver_;
  std::once_flag started_;
  std::atomic<std::thread::id> startingThread_{};  // the thread in start(), while the monitor starts
  std::unique_ptr<HostMonitor> monitor_;  // last: stopped first when destroyed
};

#endif  // QKL_TRANSPORT_QNNETWORKREACHABILITY_H_
