#ifndef QKL_TOOLS_DEVSERVER_HTTP_GUARDEDCONNECTION_H_
#define QKL_TOOLS_DEVSERVER_HTTP_GUARDEDCONNECTION_H_

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "ServerLimits.h"

namespace qkl::devserver {

// One accepted connection of a development server, as the HTTP library's stream: plain or TLS,
// non-blocking underneath, with every wait bounded. While a request's line and headers are being
// read they must arrive within the header time-out and the header size limit, so a client that
// drips its headers loses its connection instead of holding a worker.
// Thread rule: used by the one worker thread that serves the connection.
class GuardedConnection final : public httplib::Stream {
 public:
  // Runs the HTTP library on one request: the stream, whether to close after it, and an out flag
  // the library sets when the client asked to close; `headersRead` must be called once the
  // headers are parsed. False when the connection is no longer usable.
  using ProcessRequest = std::function<bool(httplib::Stream& stream, bool closeConnection, bool& connectionClosed,
                                            const std::function<void(httplib::Request&)>& headersRead)>;

  // Takes `sock` (made non-blocking here, shut down and closed by the destructor).
  GuardedConnection(socket_t sock, const ServerLimits& limits);
  ~GuardedConnection() override;

  GuardedConnection(const GuardedConnection&) = delete;
  GuardedConnection& operator=(const GuardedConnection&) = delete;

  // Runs the server side of a TLS handshake under `context`, within the header time-out. False
  // when it failed or took too long; the connection is then to be dropped.
  bool acceptTls(SSL_CTX* context);

  // Serves up to `maxRequests` requests on this connection, waiting at most the keep-alive
  // time-out for each next one, and stops early once `listening` becomes INVALID_SOCKET (the
  // server stops).
  void serve(const std::atomic<socket_t>& listening, size_t maxRequests, const ProcessRequest& process);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

 private:
  using Deadline = std::chrono::steady_clock::time_point;
  enum class Direction { kRead, kWrite };

  // Waits until the socket can be read or written, up to `deadline`; false on time-out or error.
  bool waitFor(Direction direction, Deadline deadline) const;
  // Reads what has arrived into the buffer, waiting up to `deadline`; the byte count, 0 at the
  // end of the stream, -1 on error or time-out.
  ssize_t fill(Deadline deadline);
  // One non-blocking receive or send: the byte count, -1 on error, or none when it would block
  // (`*direction` then says what it waits for).
  ssize_t receiveOnce(char* ptr, size_t size, Direction* direction, bool* wouldBlock);
  ssize_t sendOnce(const char* ptr, size_t size, Direction* direction, bool* wouldBlock);
  bool hasBuffered() const;
  Deadline readDeadline() const;

  const socket_t sock_;
  const ServerLimits limits_;
  SSL* ssl_ = nullptr;
  char buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
  // Set while a request's line and headers are being read.
  bool inHeaders_ = false;
  Deadline headerDeadline_{};
  size_t headerBytes_ = 0;
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_HTTP_GUARDEDCONNECTION_H_
