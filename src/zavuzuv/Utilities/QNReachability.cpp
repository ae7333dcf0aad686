/*
 * Maps the flags of a reachability source to network statuses and announces changes. An
 * announcement from the source hops to the main queue, where the flags are read again, compared
 * with the last reported ones and posted only if they differ. Status queries bypass that stored
 * value and read the source afresh. The mutex guards only the notifier's state, and the source
 * must be non-null for the monitor's whole life.
 */
#include "zavuzuv/Utilities/QNReachability.h"

#include <arpa/inet.h>

#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "zavuzuv/Utilities/QNLinuxReachabilitySource.h"

namespace {

void logFlags(uint32_t flags, const char* asker) {
  // A set flag shows its letter and a clear one a dash: flags 262146 (cellular and reachable)
  // print as "WR -------".
  auto bit = [flags](uint32_t mask, char c) { return (flags & mask) ? c : '-'; };
  QKL_LOG_DEBUG("Reachability Flag Status: {}{} {}{}{}{}{}{}{} {}", bit(kQNReachabilityFlagIsWWAN, 'W'),
                bit(kQNReachabilityFlagReachable, 'R'), bit(kQNReachabilityFlagTransientConnection, 't'),
                bit(kQNReachabilityFlagConnectionRequired, 'c'), bit(kQNReachabilityFlagConnectionOnTraffic, 'C'),
                bit(kQNReachabilityFlagInterventionRequired, 'i'), bit(kQNReachabilityFlagConnectionOnDemand, 'D'),
                bit(kQNReachabilityFlagIsLocalAddress, 'l'), bit(kQNReachabilityFlagIsDirect, 'd'), asker);
}

std::shared_ptr<QNReachability> make(std::unique_ptr<QNReachabilitySource> source) {
  if (source == nullptr) return nullptr;
  // Linux exposes no telephony information: cellular links are reported without a radio.
  return std::make_shared<QNReachability>(std::move(source));
}

}  // namespace

std::shared_ptr<QNReachability> QNReachability::reachabilityWithHostName(const std::string& hostName) {
  return make(QNLinuxReachabilitySource::forHost(hostName));
}

std::shared_ptr<QNReachability> QNReachability::reachabilityWithAddress(const sockaddr_in& address) {
  return make(QNLinuxReachabilitySource::forAddress(address));
}

std::shared_ptr<QNReachability> QNReachability::reachabilityForInternetConnection() {
  sockaddr_in zero{};
  zero.sin_family = AF_INET;
  // For the zero address the source skips its attached-network check and answers from the default
  // route.
  return reachabilityWithAddress(zero);
}

std::shared_ptr<QNReachability> QNReachability::reachabilityForLocalWiFi() {
  sockaddr_in linkLocal{};
  linkLocal.sin_family = AF_INET;
  linkLocal.sin_addr.s_addr = htonl(0xA9FE0000u);  // 169.254.0.0
  auto monitor = reachabilityWithAddress(linkLocal);
  // The source reports link-local targets as reachable and direct once any interface other than
  // loopback is up, which is just what localWiFiStatusForFlags looks for.
  if (monitor != nullptr) monitor->setAlwaysReturnLocalWiFiStatus(true);
  return monitor;
}

QNReachability::QNReachability(std::unique_ptr<QNReachabilitySource> source, RadioTechnology radio)
    : source_(std::move(source)), radio_(std::move(radio)) {}

QNReachability::~QNReachability() { source_->stop(); }

bool QNReachability::startNotifier() {
  auto queue = qkl::MainQueue::current();
  if (queue == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the source starts, since a change announced during start would otherwise be
    // ignored. Clearing reported_ makes a restarted notifier report once even if the flags are the
    // same as before.
    notifying_ = true;
    reported_ = false;
  }
  std::weak_ptr<QNReachability> weak = weak_from_this();
  // The watch holds no strong reference: a monitor whose last owner lets go while a change is
  // being announced would otherwise be destroyed on the watch's own thread, which cannot stop
  // itself. Whether to report is decided on the main queue (flagsMayHaveChanged).
  bool started = source_->start([weak, queue] {
    if (weak.expired()) return;
    queue->post([weak] {
      if (auto monitor = weak.lock()) monitor->flagsMayHaveChanged();
    });
  });
  if (!started) {
    std::lock_guard<std::mutex> lock(mutex_);
    notifying_ = false;
    return false;
  }
  // Like the platform's monitors, report the flags once as soon as they are known.
  queue->post([weak] {
    if (auto monitor = weak.lock()) monitor->flagsMayHaveChanged();
  });
  return true;
}

void QNReachability::stopNotifier() {
  // A check already queued on the main queue may still run after this; it finds notifying_ false
  // and posts nothing.
  source_->stop();
  std::lock_guard<std::mutex> lock(mutex_);
  notifying_ = false;
}

void QNReachability::flagsMayHaveChanged() {
  std::optional<uint32_t> flags = source_->flags();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Unreadable flags (nullopt) count as a state of their own. As lastFlags_ also starts out as
    // nullopt, reported_ is needed to tell "nothing reported yet" from "reported as unreadable".
    if (!notifying_ || (reported_ && flags == lastFlags_)) return;
    reported_ = true;
    lastFlags_ = flags;
  }
  // Posted with the mutex released, because an observer may call stopNotifier(), which locks it,
  // and std::mutex is not recursive.
  qkl::NotificationCenter::defaultCenter().post(kNetworkQNReachabilityChangedNotification,
                                                {{kQNReachabilityObjectKey, shared_from_this()}});
}

int64_t QNReachability::currentReachabilityStatus() const {
  std::optional<uint32_t> flags = source_->flags();
  // Compare results with the constants, not with zero: 0 is kQNReachableViaWWAN, while not
  // reachable is 10.
  if (!flags) return kQNNotReachable;
  return alwaysReturnLocalWiFiStatus_ ? localWiFiStatusForFlags(*flags) : networkStatusForFlags(*flags);
}

bool QNReachability::connectionRequired() const {
  std::optional<uint32_t> flags = source_->flags();
  return flags && (*flags & kQNReachabilityFlagConnectionRequired) != 0;
}

int64_t QNReachability::networkStatusForFlags(uint32_t flags) const {
  logFlags(flags, "networkStatusForFlags");
  if ((flags & kQNReachabilityFlagReachable) == 0) return kQNNotReachable;

  int64_t status = (flags & kQNReachabilityFlagConnectionRequired) == 0 ? kQNReachableViaWiFi : kQNNotReachable;
  // A connection that comes up by itself counts as present unless the user must step in:
  // reachable, required and on demand (2+4+32 = 38) gives Wi-Fi, but with intervention added (54)
  // it gives not reachable.
  if ((flags & (kQNReachabilityFlagConnectionOnDemand | kQNReachabilityFlagConnectionOnTraffic)) != 0 &&
      (flags & kQNReachabilityFlagInterventionRequired) == 0) {
    status = kQNReachableViaWiFi;
  }
  // For a cellular link the status worked out so far is dropped and the radio or the remaining
  // flags decide.
  if ((flags & kQNReachabilityFlagIsWWAN) == 0) return status;

  std::optional<std::string> radio = radio_ ? radio_() : std::nullopt;
  if (radio) {
    if (*radio == kQNRadioAccessTechnologyLTE) return kQNReachableVia4G;
    if (*radio == kQNRadioAccessTechnologyEdge || *radio == kQNRadioAccessTechnologyGPRS) return kQNReachableVia2G;
    // Any radio name other than LTE, Edge and GPRS counts as 3G.
    return kQNReachableVia3G;
  }
  // Without a radio name the flags give a rough class: 262147 (cellular, reachable, transient) is
  // 3G, and with connection required (262151) it is 2G. The Linux source never sets the transient
  // flag, so its cellular links end at kQNReachableViaWWAN.
  if ((flags & kQNReachabilityFlagTransientConnection) != 0) {
    return (flags & kQNReachabilityFlagConnectionRequired) != 0 ? kQNReachableVia2G : kQNReachableVia3G;
  }
  return kQNReachableViaWWAN;
}

int64_t QNReachability::localWiFiStatusForFlags(uint32_t flags) const {
  logFlags(flags, "localWiFiStatusForFlags");
  const uint32_t both = kQNReachabilityFlagReachable | kQNReachabilityFlagIsDirect;
  // Both bits are needed: reachable alone (2) is a routed link, not a local one, and gives not
  // reachable.
  return (flags & both) == both ? kQNReachableViaWiFi : kQNNotReachable;
}
