#ifndef QKL_PLATFORM_PINGSOCKET_H_
#define QKL_PLATFORM_PINGSOCKET_H_

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "foundation/Bytes.h"

namespace qkl {

// An IPv4 ICMP datagram socket with host-name lookup, as the server ping screen uses it. The Linux
// implementation opens an unprivileged ICMP datagram socket; tests script FakePingSocket.
// Thread rule: one thread at a time (the ping thread), except resolve() and open() (load time).
class PingSocket {
 public:
  struct Target {
    std::string address;   // dotted IPv4 text
    std::string hostName;  // the official host name, or the address when given as one
  };
  enum class Status { kOk, kTimedOut, kError };
  struct Result {
    Status status = Status::kOk;
    std::string error;  // the system's error text when status is kError
    // receive(): the datagram as an IPv4 header followed by the ICMP message.
    Bytes datagram;
  };

  virtual ~PingSocket() = default;

  // Opens the socket; the system's error text when it cannot.
  virtual std::optional<std::string> open() = 0;
  // The target of `host` (a dotted address or a name); the system's error text when the lookup fails.
  virtual std::variant<Target, std::string> resolve(const std::string& host) = 0;
  // Receive buffer size and send/receive time-outs.
  virtual void configure(int receiveBufferBytes, std::chrono::milliseconds timeout) = 0;
  virtual Result sendTo(const std::string& address, const Bytes& packet) = 0;
  // Waits for one datagram of at most `maxBytes`.
  virtual Result receive(size_t maxBytes) = 0;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_PINGSOCKET_H_
