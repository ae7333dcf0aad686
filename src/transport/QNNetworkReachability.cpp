/*
 * Turns changes of the system's network state into a status number and into callbacks when the
 * network returns. A monitor passes each changed host state to hostChanged(), which sets the
 * coarse status on the reporting thread and sends the rest to the main thread. There the return
 * callbacks run and a cellular status is narrowed to a generation. Main-thread tasks hold a shared
 * alive flag, so those that run after destruction stop before touching members.
 */
#include "transport/QNNetworkReachability.h"

#include <mutex>
#include <thread>
#include <vector>

#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/RunningInstance.h"
#include "platform/LinuxNetworkStatus.h"

namespace {

uint64_t hostStateOf(const qkl::NetworkStatus::Snapshot& snapshot) {
  if (!snapshot.reachable()) return QNNetworkReachability::kNotReachable;
  return snapshot.cellular() ? QNNetworkReachability::kReachableViaWWAN : QNNetworkReachability::kReachableViaWiFi;
}

// Reports the host state of a network status once at start and again whenever it changes.
class StatusMonitor final : public QNNetworkReachability::HostMonitor {
 public:
  explicit StatusMonitor(std::shared_ptr<qkl::NetworkStatus> status) : status_(std::move(status)) {}
  ~StatusMonitor() override {
    // Empty when start() was never called, as with a deferred start that nobody triggered.
    if (watch_) watch_->dispose();
  }

  void start(std::function<void(uint64_t)> onChange) override {
    auto report = [this, onChange = std::move(onChange)] {
      const uint64_t state = hostStateOf(status_->current());
      // Held through onChange as well, so two threads cannot deliver states out of order; onChange
      // must not cause another report on the same thread, which would lock this mutex twice.
      std::lock_guard lock(mutex_);
      if (last_ == state) return;
      last_ = state;
      onChange(state);
    };
    // Runs on the caller's thread before start() returns; QNNetworkReachability::start() depends
    // on this to recognise the first report.
    report();
    watch_ = status_->watch(report);
  }

 private:
  const std::shared_ptr<qkl::NetworkStatus> status_;
  std::mutex mutex_;
  std::optional<uint64_t> last_;  // guarded by mutex_
  std::optional<qkl::Disposable> watch_;
};

}  // namespace

QNNetworkReachability::QNNetworkReachability(std::unique_ptr<HostMonitor> monitor, RadioAccessTechnology radio,
                                             qkl::NotificationCenter& center, bool startNow)
    : radio_(std::move(radio)), monitor_(std::move(monitor)) {
  radioObserver_ = center.addObserver(kCTRadioAccessTechnologyDidChangeNotification,
                                      [this](const qkl::Notification&) { updateCellularDetailStatus(); });
  if (startNow) start();
}

void QNNetworkReachability::start() {
  // Concurrent callers block here until the first report is stored, so status() does not read the
  // initial value while another thread is starting the monitor.
  std::call_once(started_, [this] {
    // The state the monitor reports as it starts is where the network stands, not a return to it.
    startingThread_ = std::this_thread::get_id();
    monitor_->start([this](uint64_t state) { hostChanged(state); });
    // A default id matches no running thread, so later reports from this thread count as real
    // changes.
    startingThread_ = std::thread::id();
  });
}

QNNetworkReachability::~QNNetworkReachability() {
  // Cleared before anything is torn down, since tasks already queued on the main thread still hold
  // this object's address.
  alive_->value = false;
  radioObserver_.dispose();
  monitor_.reset();
}

std::shared_ptr<QNNetworkReachability> QNNetworkReachability::sharedInstance() {
  return qkl::RunningShared<QNNetworkReachability>::get("QNNetworkReachability::sharedInstance");
}

// With no radio technology to read, updateCellularDetailStatus() returns early and a cellular link
// stays at kStatusCellular.
std::shared_ptr<QNNetworkReachability> QNNetworkReachability::overOperatingSystem(bool startNow) {
  // A desktop has no cellular modem that reports its radio technology.
  return std::make_shared<QNNetworkReachability>(monitorOf(qkl::LinuxNetworkStatus::shared()),
                                                 [] { return std::optional<std::string>(); },
                                                 qkl::NotificationCenter::defaultCenter(), startNow);
}

std::unique_ptr<QNNetworkReachability::HostMonitor> QNNetworkReachability::monitorOf(
    std::shared_ptr<qkl::NetworkStatus> status) {
  return std::make_unique<StatusMonitor>(std::move(status));
}

void QNNetworkReachability::hostChanged(uint64_t state) {
  // Swapping in one step yields the state being replaced: 0 then 1 is a return of the network, 1
  // then 2 is only a change of link.
  const uint64_t previous = scNetworkStatus_.exchange(state);
  const bool starting = startingThread_.load() == std::this_thread::get_id();
  if (previous == kNotReachable && state != kNotReachable && !starting) {
    qkl::runOnMainThread([this, alive = alive_] {
      if (!alive->value) return;
      std::vector<std::function<void()>> observers;
      {
        // The callbacks are copied and then run without the lock, so one may call
        // observeNetworkBack() or dispose its registration without deadlocking.
        std::lock_guard lock(backMutex_);
        for (const auto& [id, back] : backObservers_) observers.push_back(back);
      }
      for (const auto& back : observers) back();
    });
  }
  if (state == kReachableViaWWAN) {
    // Readers see 5 until the main thread has refined it, for example to 4 for LTE.
    status_ = kStatusCellular;
    updateCellularDetailStatus();
  } else if (state == kReachableViaWiFi) {
    status_ = kStatusWiFi;
  } else {
    status_ = kStatusNone;
  }
  QKL_LOG_INFO("current network type:{}", status_.load());
}

qkl::Disposable QNNetworkReachability::observeNetworkBack(std::function<void()> back) {
  std::lock_guard lock(backMutex_);
  const uint64_t id = nextBackId_++;
  backObservers_.emplace(id, std::move(back));
  return qkl::Disposable([this, id, alive = alive_] {
    if (!alive->value) return;
    std::lock_guard lock(backMutex_);
    backObservers_.erase(id);
  });
}

void QNNetworkReachability::updateCellularDetailStatus() {
  qkl::runOnMainThread([this, alive = alive_] {
    if (!alive->value) return;
    const std::optional<std::string> technology = radio_ ? radio_() : std::nullopt;
    if (!technology) return;
    // Only a cellular link has a radio kind: not a LAN, and not a network that is gone.
    if (scNetworkStatus_ != kReachableViaWWAN) return;
    if (*technology == kCTRadioAccessTechnologyGPRS || *technology == kCTRadioAccessTechnologyEdge) {
      status_ = kStatus2G;
    } else if (*technology == kCTRadioAccessTechnologyLTE) {
      status_ = kStatus4G;
    } else {
      // Every technology name other than GPRS, Edge and LTE lands here.
      status_ = kStatus3G;
    }
    QKL_LOG_INFO("updateCellularDetailStatus:{}", status_.load());
  });
}
