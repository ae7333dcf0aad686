/*
 * Sends ICMP echo packets through a datagram socket and rebuilds each reply in the form a raw
 * socket gives. open() must succeed first: until then sendTo() and receive() report EBADF and
 * configure() does nothing. sendTo() stores the identifier of the outgoing packet and receive()
 * writes it into the reply, so the two methods are tied together by identifier_ as well as by the
 * descriptor.
 */
#include "platform/LinuxPingSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qkl {

LinuxPingSocket::~LinuxPingSocket() {
  if (fd_ >= 0) ::close(fd_);
}

// A second call on an open socket succeeds without touching it. After a failure fd_ is still
// negative, so a later call tries again.
std::optional<std::string> LinuxPingSocket::open() {
  if (fd_ >= 0) return std::nullopt;
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd_ < 0) return std::string(std::strerror(errno));
  // Makes the kernel attach each reply's time-to-live as control data, which receive() reads;
  // without it the rebuilt header would carry 0.
  int on = 1;
  ::setsockopt(fd_, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
  return std::nullopt;
}

std::variant<PingSocket::Target, std::string> LinuxPingSocket::resolve(const std::string& host) {
  in_addr parsed{};
  // A dotted IPv4 address needs no lookup and fills both fields of the target.
  if (::inet_pton(AF_INET, host.c_str(), &parsed) == 1) return Target{host, host};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (status != 0 || found == nullptr) return std::string(::gai_strerror(status));
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
  Target target{text, found->ai_canonname ? found->ai_canonname : host};
  ::freeaddrinfo(found);
  return target;
}

void LinuxPingSocket::configure(int receiveBufferBytes, std::chrono::milliseconds timeout) {
  if (fd_ < 0) return;
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
  timeval tv{};
  // Splits the timeout into seconds and microseconds: 1500 ms gives tv_sec 1 and tv_usec 500000.
  // For these socket options 0 means waiting without limit.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

PingSocket::Result LinuxPingSocket::sendTo(const std::string& address, const Bytes& packet) {
  if (fd_ < 0) return {Status::kError, std::strerror(EBADF), {}};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return {Status::kError, std::strerror(EINVAL), {}};
  // Bytes 4 and 5 of an echo header are the identifier, copied as they stand with no byte-order
  // conversion. A shorter packet leaves the previous identifier in place.
  if (packet.size() >= 6) std::memcpy(&identifier_, packet.data() + 4, sizeof identifier_);
  const ssize_t sent = ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (sent < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {Status::kTimedOut, {}, {}};
    return {Status::kError, std::strerror(errno), {}};
  }
  return {};
}

PingSocket::Result LinuxPingSocket::receive(size_t maxBytes) {
  if (fd_ < 0) return {Status::kError, std::strerror(EBADF), {}};
  constexpr size_t kHeader = 20;
  // Leaves 20 bytes free in front and receives straight behind them, so the header can be filled
  // in without moving the message.
  Bytes datagram(kHeader + maxBytes);
  iovec io{datagram.data() + kHeader, maxBytes};
  char control[64];
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t got = ::recvmsg(fd_, &message, 0);
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {Status::kTimedOut, {}, {}};
    return {Status::kError, std::strerror(errno), {}};
  }
  int ttl = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
  }
  // Cuts the buffer to what arrived: a 64-byte message gives 84 bytes. Only the version,
  // time-to-live and protocol bytes of the header are filled in, so callers cannot read a length,
  // checksum or address from it.
  datagram.resize(kHeader + static_cast<size_t>(got));
  datagram[0] = 0x45;  // version 4, header of 5 words
  datagram[8] = static_cast<uint8_t>(ttl);
  datagram[9] = IPPROTO_ICMP;
  // This socket only ever gets replies to its own requests: give back the identifier they carried.
  if (got >= 6) std::memcpy(datagram.data() + kHeader + 4, &identifier_, sizeof identifier_);
  return {Status::kOk, {}, std::move(datagram)};
}

}  // namespace qkl
