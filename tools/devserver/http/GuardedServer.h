#ifndef QKL_TOOLS_DEVSERVER_HTTP_GUARDEDSERVER_H_
#define QKL_TOOLS_DEVSERVER_HTTP_GUARDEDSERVER_H_

#include <httplib.h>
#include <sys/socket.h>

#include <string>
#include <type_traits>
#include <utility>

#include "GuardedConnection.h"
#include "ServerLimits.h"
#include "WorkerPool.h"

namespace qkl::devserver {

// An HTTP (Base = httplib::Server) or HTTPS (Base = httplib::SSLServer) server of the
// development server that keeps to its ServerLimits: worker threads started as connections need
// them up to a limit, bounded request size, header and read time-outs on every connection, a
// normal listen backlog, and a port of its own: binding fails while anything else listens there
// (no shared SO_REUSEPORT).
// Routes, start and stop are the library's; bind with bindLoopback(), then listen_after_bind().
template <class Base>
class GuardedServer final : public Base {
 public:
  template <class... Args>
  explicit GuardedServer(const ServerLimits& limits, Args&&... args) : Base(std::forward<Args>(args)...), limits_(limits) {
    const size_t workers = limits_.workerThreads == 0 ? 1 : limits_.workerThreads;
    this->new_task_queue = [workers] { return new WorkerPool(workers); };
    this->set_payload_max_length(limits_.maxBodyBytes);
    this->set_socket_options([](socket_t sock) {
      // Only a port left in TIME_WAIT by an earlier run may be taken again.
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
  }

  // Binds `host`:`port` (0: a free port) and listens with the configured backlog. Returns the
  // port, or 0 when it cannot bind (the port is in use, or the TLS setup failed).
  int bindLoopback(const std::string& host, int port) {
    if (!this->is_valid()) return 0;
    const int bound = port == 0 ? this->bind_to_any_port(host) : (this->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) return 0;
    ::listen(this->svr_sock_, limits_.listenBacklog);  // the library listens with a backlog of 5
    return bound;
  }

  const ServerLimits& limits() const { return limits_; }

 private:
  bool process_and_close_socket(socket_t sock) override {
    GuardedConnection connection(sock, limits_);
    if constexpr (std::is_base_of_v<httplib::SSLServer, Base>) {
      if (!connection.acceptTls(this->ssl_context())) return false;
    }
    connection.serve(this->svr_sock_, this->keep_alive_max_count_,
                     [this](httplib::Stream& stream, bool closeConnection, bool& connectionClosed,
                            const std::function<void(httplib::Request&)>& headersRead) {
                       return this->process_request(stream, closeConnection, connectionClosed, headersRead);
                     });
    return true;
  }

  const ServerLimits limits_;
};

using GuardedHttpServer = GuardedServer<httplib::Server>;
using GuardedHttpsServer = GuardedServer<httplib::SSLServer>;

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_HTTP_GUARDEDSERVER_H_
