/*
 * Carries one accepted socket through its life as the stream the HTTP library reads and writes.
 * The socket is non-blocking: receiveOnce() and sendOnce() try a single transfer over TLS or
 * plain, and when it would block, fill(), write() or acceptTls() polls in waitFor() until a
 * deadline and tries again. serve() runs the requests in turn and sets the header state that
 * read() and readDeadline() consult. For TLS, acceptTls() has to succeed before serve(), since the
 * transfers use the TLS session as soon as it exists.
 */
#include "GuardedConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <openssl/err.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qkl::devserver {
namespace {

using Clock = std::chrono::steady_clock;

// A kept-alive connection notices a stopping server within this time.
constexpr std::chrono::milliseconds kStopCheck{50};

// An address of another family gives an empty `ip` and leaves `port` as it was. The port arrives
// in network byte order: bytes 0x20 0xFC become 8444.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (address.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    port = ntohs(in->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof(text));
    port = ntohs(in6->sin6_port);
  }
  ip = text;
}

}  // namespace

GuardedConnection::GuardedConnection(socket_t sock, const ServerLimits& limits) : sock_(sock), limits_(limits) {
  // Adds to the flags already set instead of replacing them. Without O_NONBLOCK a receive or
  // handshake could block past its deadline.
  const int flags = fcntl(sock_, F_GETFL, 0);
  if (flags >= 0) fcntl(sock_, F_SETFL, flags | O_NONBLOCK);
}

GuardedConnection::~GuardedConnection() {
  if (ssl_ != nullptr) {
    // Must come before the socket is closed, because the alert is sent through it. SSL_free() does
    // not close a descriptor given with SSL_set_fd(), so that is done separately below.
    SSL_shutdown(ssl_);  // one close_notify, without waiting for the peer's
    SSL_free(ssl_);
  }
  ::shutdown(sock_, SHUT_RDWR);
  ::close(sock_);
}

bool GuardedConnection::acceptTls(SSL_CTX* context) {
  ssl_ = SSL_new(context);
  if (ssl_ == nullptr || SSL_set_fd(ssl_, sock_) != 1) return false;
  // One deadline for the whole handshake: a peer that sends a little at a time does not extend it.
  const Deadline deadline = Clock::now() + limits_.headerTimeout;
  while (true) {
    ERR_clear_error();
    const int result = SSL_accept(ssl_);
    if (result == 1) return true;
    const int error = SSL_get_error(ssl_, result);
    if (error == SSL_ERROR_WANT_READ) {
      if (!waitFor(Direction::kRead, deadline)) return false;
    } else if (error == SSL_ERROR_WANT_WRITE) {
      if (!waitFor(Direction::kWrite, deadline)) return false;
    } else {
      return false;
    }
  }
}

void GuardedConnection::serve(const std::atomic<socket_t>& listening, size_t maxRequests,
                              const ProcessRequest& process) {
  // Ends the header phase from inside the library's parsing, so the body that follows is bound by
  // the read time-out alone and not by the header deadline or size limit.
  const std::function<void(httplib::Request&)> headersRead = [this](httplib::Request&) { inHeaders_ = false; };
  for (size_t served = 0; served < maxRequests; ++served) {
    // Wait for the next request while the server still runs.
    const Deadline idleEnd = Clock::now() + limits_.keepAliveTimeout;
    // Bytes of a pipelined request may already be here, and poll() would not report them.
    bool ready = hasBuffered();
    while (!ready) {
      if (listening == INVALID_SOCKET) return;
      const Deadline now = Clock::now();
      if (now >= idleEnd) return;
      // Waits in slices of at most kStopCheck, so `listening` is looked at again about every 50 ms
      // even when the keep-alive time-out is 5 s.
      ready = waitFor(Direction::kRead, std::min(idleEnd, now + kStopCheck));
    }
    if (listening == INVALID_SOCKET) return;
    inHeaders_ = true;
    headerDeadline_ = Clock::now() + limits_.headerTimeout;
    headerBytes_ = 0;
    bool connectionClosed = false;
    // The last permitted request is announced as closing: with `maxRequests` 5, that is the one
    // where `served` is 4.
    const bool ok = process(*this, served + 1 == maxRequests, connectionClosed, headersRead);
    inHeaders_ = false;
    if (!ok || connectionClosed) return;
  }
}

bool GuardedConnection::hasBuffered() const {
  // SSL_pending() counts bytes already decrypted inside the TLS session, which the socket no
  // longer shows as readable.
  return begin_ < end_ || (ssl_ != nullptr && SSL_pending(ssl_) > 0);
}

GuardedConnection::Deadline GuardedConnection::readDeadline() const {
  const Deadline idle = Clock::now() + limits_.readTimeout;
  // With the default limits, a read begun 9 s into the headers gets 1 s, not the 5 s of the read
  // time-out.
  return inHeaders_ ? std::min(idle, headerDeadline_) : idle;
}

bool GuardedConnection::waitFor(Direction direction, Deadline deadline) const {
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{sock_, static_cast<short>(direction == Direction::kRead ? POLLIN : POLLOUT), 0};
    const int result = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 60000)));
    // Also true when poll() reports only an error or hang-up; the transfer that follows then finds
    // out which.
    if (result > 0) return true;
    if (result < 0 && errno != EINTR) return false;
  }
}

ssize_t GuardedConnection::receiveOnce(char* ptr, size_t size, Direction* direction, bool* wouldBlock) {
  *wouldBlock = false;
  if (ssl_ != nullptr) {
    // SSL_get_error() also looks at the thread's error queue, so an entry left by an earlier call
    // could be taken for a failure of this one.
    ERR_clear_error();
    const int result = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    if (result > 0) return result;
    const int error = SSL_get_error(ssl_, result);
    // A TLS read may need to write first, and a write to read, so the direction comes from the
    // error and not from the operation.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      *wouldBlock = true;
      *direction = error == SSL_ERROR_WANT_READ ? Direction::kRead : Direction::kWrite;
      return -1;
    }
    // Zero return means the peer closed with close_notify, which is an orderly end of stream.
    return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
  }
  while (true) {
    const ssize_t result = ::recv(sock_, ptr, size, 0);
    if (result >= 0) return result;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      *wouldBlock = true;
      *direction = Direction::kRead;
    }
    return -1;
  }
}

ssize_t GuardedConnection::sendOnce(const char* ptr, size_t size, Direction* direction, bool* wouldBlock) {
  *wouldBlock = false;
  if (ssl_ != nullptr) {
    ERR_clear_error();
    const int result = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    if (result > 0) return result;
    const int error = SSL_get_error(ssl_, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      *wouldBlock = true;
      *direction = error == SSL_ERROR_WANT_READ ? Direction::kRead : Direction::kWrite;
    }
    return -1;
  }
  while (true) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the process.
    const ssize_t result = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    if (result >= 0) return result;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      *wouldBlock = true;
      *direction = Direction::kWrite;
    }
    return -1;
  }
}

ssize_t GuardedConnection::fill(Deadline deadline) {
  // Discards whatever the buffer held, so it may be called only once everything in it has been
  // read.
  begin_ = end_ = 0;
  while (true) {
    Direction direction = Direction::kRead;
    bool wouldBlock = false;
    const ssize_t count = receiveOnce(buffer_, sizeof(buffer_), &direction, &wouldBlock);
    if (!wouldBlock) {
      if (count > 0) end_ = static_cast<size_t>(count);
      return count;
    }
    if (!waitFor(direction, deadline)) return -1;
  }
}

bool GuardedConnection::is_readable() const {
  return hasBuffered() || waitFor(Direction::kRead, readDeadline());
}

bool GuardedConnection::is_writable() const {
  return waitFor(Direction::kWrite, Clock::now() + limits_.writeTimeout);
}

ssize_t GuardedConnection::read(char* ptr, size_t size) {
  if (size == 0) return 0;
  if (inHeaders_ && headerBytes_ >= limits_.maxHeaderBytes) return -1;
  if (begin_ == end_) {
    const ssize_t count = fill(readDeadline());
    if (count <= 0) return count;
  }
  size_t take = std::min(size, end_ - begin_);
  // Hands out no more than the header allowance left: with a limit of 65536 and 65000 already
  // read, at most 536 bytes, and the next read fails. Body bytes still in the buffer are not
  // counted.
  if (inHeaders_) take = std::min(take, limits_.maxHeaderBytes - headerBytes_);
  std::memcpy(ptr, buffer_ + begin_, take);
  begin_ += take;
  if (inHeaders_) headerBytes_ += take;
  return static_cast<ssize_t>(take);
}

ssize_t GuardedConnection::write(const char* ptr, size_t size) {
  if (size == 0) return 0;
  const Deadline deadline = Clock::now() + limits_.writeTimeout;
  while (true) {
    Direction direction = Direction::kWrite;
    bool wouldBlock = false;
    // Each retry passes the same pointer and size, as OpenSSL requires after a write that would
    // block. A plain send may take only part, and the caller gets that count.
    const ssize_t count = sendOnce(ptr, size, &direction, &wouldBlock);
    if (!wouldBlock) return count;
    if (!waitFor(direction, deadline)) return -1;
  }
}

void GuardedConnection::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  // On failure `ip` and `port` keep the values the caller gave them.
  if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressOf(address, ip, port);
}

void GuardedConnection::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressOf(address, ip, port);
}

}  // namespace qkl::devserver
