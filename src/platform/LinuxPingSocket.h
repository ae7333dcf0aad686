#ifndef QKL_PLATFORM_LINUXPINGSOCKET_H_
#define QKL_PLATFORM_LINUXPINGSOCKET_H_

#include "platform/PingSocket.h"

namespace qkl {

// The ping socket on Linux: an unprivileged ICMP datagram socket (socket(AF_INET, SOCK_DGRAM,
// IPPROTO_ICMP), allowed by net.ipv4.ping_group_range). The kernel hands such a socket the ICMP
// message without its IP header and sets the echo identifier itself; receive() puts back a
// 20-byte IPv4 header (with the reply's time-to-live) and the identifier the request carried, so
// callers see what a raw socket would give them. Not thread-safe: one user at a time.
class LinuxPingSocket final : public PingSocket {
 public:
  LinuxPingSocket() = default;
  ~LinuxPingSocket() override;
  LinuxPingSocket(const LinuxPingSocket&) = delete;
  LinuxPingSocket& operator=(const LinuxPingSocket&) = delete;

  std::optional<std::string> open() override;
  std::variant<Target, std::string> resolve(const std::string& host) override;
  void configure(int receiveBufferBytes, std::chrono::milliseconds timeout) override;
  Result sendTo(const std::string& address, const Bytes& packet) override;
  Result receive(size_t maxBytes) override;

 private:
  int fd_ = -1;
  uint16_t identifier_ = 0;  // of the last request sent
};

}  // namespace qkl

#endif  // QKL_PLATFORM_LINUXPINGSOCKET_H_
