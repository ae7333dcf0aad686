#include "platform/LinuxNetworkStatus.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/Log.h"

namespace qkl {
namespace {

bool interfaceUp(unsigned flags) { return (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK); }

// The interface of the first IPv4 or IPv6 default route, or "" when there is none.
std::string defaultRouteInterface() {
  std::ifstream v4("/proc/net/route");
  std::string line;
  std::getline(v4, line);  // header
  while (std::getline(v4, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags;
    if (!(fields >> iface >> destination >> gateway >> flags)) continue;
    const unsigned long routeFlags = std::strtoul(flags.c_str(), nullptr, 16);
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

// One route netlink socket and the thread that reads it until the wake-up event fires.
class Watch {
 public:
  static std::shared_ptr<Watch> start(std::function<void()> changed) {
    const int netlink = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (netlink < 0) return nullptr;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (bind(netlink, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
      ::close(netlink);
      return nullptr;
    }
    const int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
      ::close(netlink);
      return nullptr;
    }
    auto watch = std::shared_ptr<Watch>(new Watch(netlink, wake));
    watch->thread_ = std::thread([netlink, wake, changed = std::move(changed)] { read(netlink, wake, changed); });
    return watch;
  }

  ~Watch() { stop(); }

  void stop() {
    if (!thread_.joinable()) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof(one));
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // disposed from its own callback: the loop ends on its next turn
    } else {
      thread_.join();
      ::close(netlink_);
      ::close(wake_);
    }
  }

 private:
  Watch(int netlink, int wake) : netlink_(netlink), wake_(wake) {}

  static void read(int netlink, int wake, const std::function<void()>& changed) {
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
      // The content does not matter: any link, address or route message may change the state.
      if ((fds[0].revents & POLLIN) && recv(netlink, buffer, sizeof(buffer), 0) > 0) changed();
    }
  }

  const int netlink_;
  const int wake_;
  std::thread thread_;
};

}  // namespace

std::shared_ptr<LinuxNetworkStatus> LinuxNetworkStatus::shared() {
  static auto* status = new std::shared_ptr<LinuxNetworkStatus>(std::make_shared<LinuxNetworkStatus>());
  return *status;
}

NetworkStatus::Snapshot LinuxNetworkStatus::current() {
  Snapshot snapshot;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return snapshot;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (interfaceUp(entry->ifa_flags)) {
      snapshot.anyInterfaceUp = true;
      break;
    }
  }
  freeifaddrs(list);
  if (snapshot.anyInterfaceUp) snapshot.defaultRouteInterface = defaultRouteInterface();
  return snapshot;
}

std::optional<Disposable> LinuxNetworkStatus::watch(std::function<void()> changed) {
  auto watch = Watch::start(std::move(changed));
  if (!watch) {
    QKL_LOG_WARNING("network changes cannot be watched (no route netlink socket)");
    return std::nullopt;
  }
  return Disposable([watch] { watch->stop(); });
}

}  // namespace qkl
