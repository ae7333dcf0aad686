#include "zavuzuv/Utilities/QNLinuxReachabilitySource.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "zavuzuv/Utilities/QNReachability.h"

namespace {

struct LinkState {
  bool anyInterfaceUp = false;   // up, running, not loopback
  std::string defaultRouteInterface;
};

bool interfaceUp(unsigned flags) {
  return (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
}

// The interface of the first IPv4 or IPv6 default route, or "" when there is none.
std::string defaultRouteInterface() {
  std::ifstream v4("/proc/net/route");
  std::string line;
  std::getline(v4, line);  // header
  while (std::getline(v4, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags;
    if (!(fields >> iface >> destination >> gateway >> flags)) continue;
    unsigned long routeFlags = std::stoul(flags, nullptr, 16);
    if (destination == "00000000" && (routeFlags & 0x1 /* RTF_UP */)) return iface;
  }
  std::ifstream v6("/proc/net/ipv6_route");
  while (std::getline(v6, line)) {
    std::istringstream fields(line);
    std::string dest, destLen, src, srcLen, nextHop, metric, ref, use, flags, iface;
    if (!(fields >> dest >> destLen >> src >> srcLen >> nextHop >> metric >> ref >> use >> flags >> iface)) {
      continue;
    }
    if (destLen == "00" && iface != "lo" && dest == std::string(32, '0')) return iface;
  }
  return {};
}

bool isLoopbackName(const std::string& host) {
  return host == "localhost" || host == "127.0.0.1" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace

std::unique_ptr<QNLinuxReachabilitySource> QNLinuxReachabilitySource::forHost(const std::string& hostName) {
  if (hostName.empty()) return nullptr;
  return std::unique_ptr<QNLinuxReachabilitySource>(new QNLinuxReachabilitySource(Kind::kHost, hostName, 0));
}

std::unique_ptr<QNLinuxReachabilitySource> QNLinuxReachabilitySource::forAddress(const sockaddr_in& address) {
  if (address.sin_family != AF_INET) return nullptr;
  return std::unique_ptr<QNLinuxReachabilitySource>(
      new QNLinuxReachabilitySource(Kind::kAddress, {}, address.sin_addr.s_addr));
}

QNLinuxReachabilitySource::QNLinuxReachabilitySource(Kind kind, std::string host, in_addr_t address)
    : kind_(kind), host_(std::move(host)), address_(address) {}

QNLinuxReachabilitySource::~QNLinuxReachabilitySource() { stop(); }

std::optional<uint32_t> QNLinuxReachabilitySource::flags() {
  if (kind_ == Kind::kHost && isLoopbackName(host_)) {
    return kQNReachabilityFlagReachable | kQNReachabilityFlagIsLocalAddress | kQNReachabilityFlagIsDirect;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  bool anyUp = false;
  bool onAttachedNetwork = false;
  bool isOwnAddress = false;
  const uint32_t target = ntohl(address_);
  const bool linkLocal = (target & 0xFFFF0000u) == 0xA9FE0000u;  // 169.254.0.0/16
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (!interfaceUp(entry->ifa_flags)) continue;
    anyUp = true;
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

  if (!anyUp) return 0u;
  if (kind_ == Kind::kAddress && target != 0 && (linkLocal || onAttachedNetwork)) {
    uint32_t flags = kQNReachabilityFlagReachable | kQNReachabilityFlagIsDirect;
    if (isOwnAddress) flags |= kQNReachabilityFlagIsLocalAddress;
    return flags;
  }
  const std::string routeInterface = defaultRouteInterface();
  if (routeInterface.empty()) return 0u;
  uint32_t flags = kQNReachabilityFlagReachable;
  if (routeInterface.rfind("wwan", 0) == 0) flags |= kQNReachabilityFlagIsWWAN;
  return flags;
}

bool QNLinuxReachabilitySource::start(std::function<void()> changed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) return true;
  int socketFd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (socketFd < 0) return false;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (bind(socketFd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    close(socketFd);
    return false;
  }
  int wake = eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    close(socketFd);
    return false;
  }
  netlink_ = socketFd;
  wake_ = wake;
  changed_ = std::move(changed);
  thread_ = std::thread([this] { watch(); });
  return true;
}

void QNLinuxReachabilitySource::stop() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof(one));
    thread = std::move(thread_);
  }
  thread.join();
  std::lock_guard<std::mutex> lock(mutex_);
  close(netlink_);
  close(wake_);
  netlink_ = wake_ = -1;
  changed_ = nullptr;
}

void QNLinuxReachabilitySource::watch() {
  int netlink, wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    netlink = netlink_;
    wake = wake_;
  }
  char buffer[8192];
  for (;;) {
    pollfd fds[2] = {{netlink, POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents & POLLIN) return;
    // A broken socket would wake the loop forever: stop watching instead.
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    if (fds[0].revents & POLLIN) {
      // The content does not matter: any link, address or route message may change the flags.
      if (recv(netlink, buffer, sizeof(buffer), 0) > 0) changed_();
    }
  }
}
