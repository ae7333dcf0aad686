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

// The route netlink socket that announces link, address and route changes; -1 when it cannot be
// opened.
int openRouteNetlink() {
  const int netlink = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (netlink < 0) return -1;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (bind(netlink, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    ::close(netlink);
    return -1;
  }
  return netlink;
}

// The announcement socket and the wake-up event of one watch, closed when the last of the watch
// and its reading thread lets go of them.
struct Descriptors {
  Descriptors(int announcements, int wake) : announcements(announcements), wake(wake) {}
  ~Descriptors() {
    ::close(announcements);
    ::close(wake);
  }
  Descriptors(const Descriptors&) = delete;
  Descriptors& operator=(const Descriptors&) = delete;

  const int announcements;
  const int wake;
};

// One announcement socket and the thread that reads it until the wake-up event fires.
class Watch {
 public:
  static std::shared_ptr<Watch> start(const std::function<int()>& openAnnouncements, std::function<void()> changed) {
    const int announcements = openAnnouncements();
    if (announcements < 0) return nullptr;
    const int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
      ::close(announcements);
      return nullptr;
    }
    auto descriptors = std::make_shared<Descriptors>(announcements, wake);
    auto watch = std::shared_ptr<Watch>(new Watch(descriptors));
    watch->thread_ = std::thread([descriptors, changed = std::move(changed)]() mutable {
      read(*descriptors, changed);
      // Stopped from its own callback the thread is detached: what it holds goes with it.
      changed = nullptr;
      descriptors.reset();
    });
    return watch;
  }

  ~Watch() { stop(); }

  void stop() {
    if (!thread_.joinable()) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(descriptors_->wake, &one, sizeof(one));
    if (thread_.get_id() == std::this_thread::get_id()) {
      // Disposed from its own callback: the loop ends on its next turn and the thread, holding
      // the descriptors too, closes them as it ends.
      thread_.detach();
    } else {
      thread_.join();
    }
    descriptors_.reset();
  }

 private:
  explicit Watch(std::shared_ptr<Descriptors> descriptors) : descriptors_(std::move(descriptors)) {}

  static void read(const Descriptors& descriptors, const std::function<void()>& changed) {
    char buffer[8192];
    for (;;) {
      pollfd fds[2] = {{descriptors.announcements, POLLIN, 0}, {descriptors.wake, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents & POLLIN) return;
      // A broken socket would wake the loop forever: stop watching instead.
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      // The content does not matter: any link, address or route message may change the state.
      if ((fds[0].revents & POLLIN) && recv(descriptors.announcements, buffer, sizeof(buffer), 0) > 0) changed();
    }
  }

  std::shared_ptr<Descriptors> descriptors_;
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

LinuxNetworkStatus::LinuxNetworkStatus() : openAnnouncements_(openRouteNetlink) {}

LinuxNetworkStatus::LinuxNetworkStatus(std::function<int()> openAnnouncements)
    : openAnnouncements_(std::move(openAnnouncements)) {}

std::optional<Disposable> LinuxNetworkStatus::watch(std::function<void()> changed) {
  auto watch = Watch::start(openAnnouncements_, std::move(changed));
  if (!watch) {
    QKL_LOG_WARNING("network changes cannot be watched (no route netlink socket)");
    return std::nullopt;
  }
  return Disposable([watch] { watch->stop(); });
}

}  // namespace qkl
