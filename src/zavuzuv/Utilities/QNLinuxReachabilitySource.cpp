/*
 * Works out link flags for a host or an IPv4 address and passes on change announcements from the
 * network status. A flags query tries the cheapest answer first: loopback names, then the
 * interface list, then the status snapshot for targets beyond the attached networks. Starting and
 * stopping share a single watch, guarded by the mutex.
 */
#include "zavuzuv/Utilities/QNLinuxReachabilitySource.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include "platform/LinuxNetworkStatus.h"
#include "zavuzuv/Utilities/QNReachability.h"

namespace {

bool interfaceUp(unsigned flags) {
  return (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
}

bool isLoopbackName(const std::string& host) {
  return host == "localhost" || host == "127.0.0.1" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace

std::unique_ptr<QNLinuxReachabilitySource> QNLinuxReachabilitySource::forHost(const std::string& hostName,
                                                                            std::shared_ptr<qkl::NetworkStatus> status) {
  if (hostName.empty()) return nullptr;
  if (!status) status = qkl::LinuxNetworkStatus::shared();
  return std::unique_ptr<QNLinuxReachabilitySource>(new QNLinuxReachabilitySource(Kind::kHost, hostName, 0, std::move(status)));
}

std::unique_ptr<QNLinuxReachabilitySource> QNLinuxReachabilitySource::forAddress(const sockaddr_in& address) {
  if (address.sin_family != AF_INET) return nullptr;
  return std::unique_ptr<QNLinuxReachabilitySource>(
      new QNLinuxReachabilitySource(Kind::kAddress, {}, address.sin_addr.s_addr, qkl::LinuxNetworkStatus::shared()));
}

QNLinuxReachabilitySource::QNLinuxReachabilitySource(Kind kind, std::string host, in_addr_t address,
                                                     std::shared_ptr<qkl::NetworkStatus> status)
    : kind_(kind), host_(std::move(host)), address_(address), status_(std::move(status)) {}

QNLinuxReachabilitySource::~QNLinuxReachabilitySource() { stop(); }

std::optional<uint32_t> QNLinuxReachabilitySource::flags() {
  // Answered without looking at the interfaces, so a loopback host stays reachable when all other
  // links are down.
  if (kind_ == Kind::kHost && isLoopbackName(host_)) {
    return kQNReachabilityFlagReachable | kQNReachabilityFlagIsLocalAddress | kQNReachabilityFlagIsDirect;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  bool anyUp = false;
  bool onAttachedNetwork = false;
  bool isOwnAddress = false;
  const uint32_t target = ntohl(address_);
  // Masks and prefixes are compared in host byte order, hence the ntohl on target, own address and
  // netmask alike.
  const bool linkLocal = (target & 0xFFFF0000u) == 0xA9FE0000u;  // 169.254.0.0/16
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (!interfaceUp(entry->ifa_flags)) continue;
    anyUp = true;
    // For a host the loop only has to learn whether some interface is up; the address comparison
    // below is for address targets.
    if (kind_ != Kind::kAddress || entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
        entry->ifa_netmask == nullptr) {
      continue;
    }
    uint32_t own = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
    if (own == target) isOwnAddress = true;
    if ((own & mask) == (target & mask)) onAttachedNetwork = true;
  }
  freeifaddrs(list);

  // Zero means "known to be unreachable", unlike nullopt above, which means the interfaces could
  // not be read.
  if (!anyUp) return 0u;
  if (kind_ == Kind::kAddress && target != 0 && (linkLocal || onAttachedNetwork)) {
    uint32_t flags = kQNReachabilityFlagReachable | kQNReachabilityFlagIsDirect;
    if (isOwnAddress) flags |= kQNReachabilityFlagIsLocalAddress;
    return flags;
  }
  const qkl::NetworkStatus::Snapshot network = status_->current();
  if (!network.reachable()) return 0u;
  uint32_t flags = kQNReachabilityFlagReachable;
  if (network.cellular()) flags |= kQNReachabilityFlagIsWWAN;
  return flags;
}

bool QNLinuxReachabilitySource::start(std::function<void()> changed) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second start while watching keeps the first callback and drops the new one.
  if (watch_) return true;
  watch_ = status_->watch(std::move(changed));
  return watch_.has_value();
}

void QNLinuxReachabilitySource::stop() {
  std::optional<qkl::Disposable> watch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken out under the lock but disposed after it, so the mutex is not held while dispose waits
    // for a running callback.
    watch.swap(watch_);
  }
  if (watch) watch->dispose();
}
