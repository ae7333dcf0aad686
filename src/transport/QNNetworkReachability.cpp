#include "transport/QNNetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include "foundation/Log.h"
#include "foundation/MainQueue.h"

namespace {

constexpr auto kPollInterval = std::chrono::seconds(2);

bool isCellularInterface(std::string_view name) {
  return name.starts_with("wwan") || name.starts_with("ppp") || name.starts_with("rmnet");
}

uint64_t currentInterfaceState() {
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return QNNetworkReachability::kNotReachable;
  uint64_t state = QNNetworkReachability::kNotReachable;
  for (auto* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = entry->ifa_flags;
    if ((flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 || (flags & IFF_LOOPBACK) != 0) continue;
    if (!isCellularInterface(entry->ifa_name)) {
      state = QNNetworkReachability::kReachableViaWiFi;  // a LAN wins over a modem
      break;
    }
    state = QNNetworkReachability::kReachableViaWWAN;
  }
  freeifaddrs(list);
  return state;
}

class InterfaceMonitor final : public QNNetworkReachability::HostMonitor {
 public:
  ~InterfaceMonitor() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void start(std::function<void(uint64_t)> onChange) override {
    thread_ = std::thread([this, onChange = std::move(onChange)] {
      std::optional<uint64_t> last;
      std::unique_lock lock(mutex_);
      while (!stopping_) {
        lock.unlock();
        const uint64_t state = currentInterfaceState();
        if (state != last) {
          last = state;
          onChange(state);
        }
        lock.lock();
        wake_.wait_for(lock, kPollInterval, [this] { return stopping_; });
      }
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;
};

std::mutex gSharedMutex;
std::shared_ptr<QNNetworkReachability> gShared;  // guarded by gSharedMutex

}  // namespace

QNNetworkReachability::QNNetworkReachability(std::unique_ptr<HostMonitor> monitor, RadioAccessTechnology radio,
                                             qkl::NotificationCenter& center)
    : radio_(std::move(radio)), monitor_(std::move(monitor)) {
  radioObserver_ = center.addObserver(kCTRadioAccessTechnologyDidChangeNotification,
                                      [this](const qkl::Notification&) { updateCellularDetailStatus(); });
  monitor_->start([this](uint64_t state) { hostChanged(state); });
}

QNNetworkReachability::~QNNetworkReachability() {
  alive_->value = false;
  radioObserver_.dispose();
  monitor_.reset();
}

std::shared_ptr<QNNetworkReachability> QNNetworkReachability::sharedInstance() {
  std::lock_guard lock(gSharedMutex);
  if (!gShared) {
    // A desktop has no cellular modem that reports its radio technology.
    gShared = std::make_shared<QNNetworkReachability>(makeInterfaceMonitor(),
                                                      [] { return std::optional<std::string>(); });
  }
  return gShared;
}

void QNNetworkReachability::setSharedInstance(std::shared_ptr<QNNetworkReachability> instance) {
  std::lock_guard lock(gSharedMutex);
  gShared = std::move(instance);
}

std::unique_ptr<QNNetworkReachability::HostMonitor> QNNetworkReachability::makeInterfaceMonitor() {
  return std::make_unique<InterfaceMonitor>();
}

void QNNetworkReachability::hostChanged(uint64_t state) {
  scNetworkStatus_ = state;
  if (state == kReachableViaWWAN) {
    status_ = kStatusCellular;
    updateCellularDetailStatus();
  } else if (state == kReachableViaWiFi) {
    status_ = kStatusWiFi;
  } else {
    status_ = kStatusNone;
  }
  QKL_LOG_INFO("current network type:{}", status_.load());
}

void QNNetworkReachability::updateCellularDetailStatus() {
  qkl::runOnMainThread([this, alive = alive_] {
    if (!alive->value) return;
    const std::optional<std::string> technology = radio_ ? radio_() : std::nullopt;
    if (!technology) return;
    if (scNetworkStatus_ == kReachableViaWiFi) return;
    if (*technology == kCTRadioAccessTechnologyGPRS || *technology == kCTRadioAccessTechnologyEdge) {
      status_ = kStatus2G;
    } else if (*technology == kCTRadioAccessTechnologyLTE) {
      status_ = kStatus4G;
    } else {
      status_ = kStatus3G;
    }
    QKL_LOG_INFO("updateCellularDetailStatus:{}", status_.load());
  });
}
