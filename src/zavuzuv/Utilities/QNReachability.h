#ifndef QKL_ZAVUZUV_UTILITIES_QNREACHABILITY_H_
#define QKL_ZAVUZUV_UTILITIES_QNREACHABILITY_H_

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "zavuzuv/Utilities/QNReachabilitySource.h"

namespace qkl {
class MainQueue;
}

// Link flags of a reachability source.
inline constexpr uint32_t kQNReachabilityFlagTransientConnection = 1;
inline constexpr uint32_t kQNReachabilityFlagReachable = 2;
inline constexpr uint32_t kQNReachabilityFlagConnectionRequired = 4;
inline constexpr uint32_t kQNReachabilityFlagConnectionOnTraffic = 8;
inline constexpr uint32_t kQNReachabilityFlagInterventionRequired = 16;
inline constexpr uint32_t kQNReachabilityFlagConnectionOnDemand = 32;
inline constexpr uint32_t kQNReachabilityFlagIsLocalAddress = 65536;
inline constexpr uint32_t kQNReachabilityFlagIsDirect = 131072;
inline constexpr uint32_t kQNReachabilityFlagIsWWAN = 262144;

// Network statuses; the account library's records carry them as numbers.
inline constexpr int64_t kQNNotReachable = 10;
inline constexpr int64_t kQNReachableViaWiFi = 1;
inline constexpr int64_t kQNReachableViaWWAN = 0;
inline constexpr int64_t kQNReachableVia2G = 2;
inline constexpr int64_t kQNReachableVia3G = 3;
inline constexpr int64_t kQNReachableVia4G = 4;

// Radio technologies that a telephony source may report.
inline constexpr const char* kQNRadioAccessTechnologyLTE = "CTRadioAccessTechnologyLTE";
inline constexpr const char* kQNRadioAccessTechnologyEdge = "CTRadioAccessTechnologyEdge";
inline constexpr const char* kQNRadioAccessTechnologyGPRS = "CTRadioAccessTechnologyGPRS";

inline constexpr const char* kNetworkQNReachabilityChangedNotification =
    "kNetworkQNReachabilityChangedNotification";
// The user-info key of that notification holding the monitor (std::shared_ptr<QNReachability>).
inline constexpr const char* kQNReachabilityObjectKey = "object";

// Watches whether a host or an address can be reached and over which kind of link, and posts
// kNetworkQNReachabilityChangedNotification (the monitor under kQNReachabilityObjectKey) on the
// default notification centre once the flags are first known after startNotifier(), then each
// time they change.
//
// Thread rule: create, start and stop a monitor on the main queue; notifications are posted there.
// status queries may be made from any thread.
class QNReachability : public std::enable_shared_from_this<QNReachability> {
 public:
  // The current radio technology (one of kQNRadioAccessTechnology... or another name), or none
  // when the device has no telephony.
  using RadioTechnology = std::function<std::optional<std::string>()>;

  // Factories over the operating system's interfaces; nullptr when the watch cannot be made.
  static std::shared_ptr<QNReachability> reachabilityWithHostName(const std::string& hostName);
  static std::shared_ptr<QNReachability> reachabilityWithAddress(const sockaddr_in& address);
  static std::shared_ptr<QNReachability> reachabilityForInternetConnection();
  static std::shared_ptr<QNReachability> reachabilityForLocalWiFi();

  // A monitor over a given source; `radio` may be empty (no telephony). REQUIRES: source != nullptr.
  QNReachability(std::unique_ptr<QNReachabilitySource> source, RadioTechnology radio = {});
  ~QNReachability();

  QNReachability(const QNReachability&) = delete;
  QNReachability& operator=(const QNReachability&) = delete;

  bool alwaysReturnLocalWiFiStatus() const { return alwaysReturnLocalWiFiStatus_; }
  void setAlwaysReturnLocalWiFiStatus(bool v) { alwaysReturnLocalWiFiStatus_ = v; }

  // Starts posting change notifications on the current main queue. True when watching started.
  bool startNotifier();
  // Stops posting; nothing happens when the notifier is not running.
  void stopNotifier();

  int64_t currentReachabilityStatus() const;
  // The connection-required flag; false when the flags cannot be read.
  bool connectionRequired() const;

  int64_t networkStatusForFlags(uint32_t flags) const;
  int64_t localWiFiStatusForFlags(uint32_t flags) const;

 private:
  void flagsMayHaveChanged();

  const std::unique_ptr<QNReachabilitySource> source_;
  const RadioTechnology radio_;
  bool alwaysReturnLocalWiFiStatus_ = false;

  std::mutex mutex_;
  std::optional<uint32_t> lastFlags_;            // guarded by mutex_
  bool reported_ = false;                        // guarded by mutex_
  bool notifying_ = false;                       // guarded by mutex_
};

#endif  // QKL_ZAVUZUV_UTILITIES_QNREACHABILITY_H_
