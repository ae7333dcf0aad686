#ifndef QKL_TOOLS_DEVSERVER_HTTP_LOOPBACKSERVER_H_
#define QKL_TOOLS_DEVSERVER_HTTP_LOOPBACKSERVER_H_

#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace qkl::devserver {

// The life of one HTTP or HTTPS server of a development-server service on loopback: bound to
// 127.0.0.1, serving on a thread of its own until stopped. The service makes the server (a
// GuardedHttpServer or GuardedHttpsServer with its limits) and mounts its routes; this binds,
// runs, stops and joins.
// Not thread-safe: start() and stop() are called by the service's owner.
class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Stops a server already running, binds `server` on 127.0.0.1:`port` (0: any free port) and
  // serves with it. Returns the port, or 0 when it could not bind (or is no guarded server).
  int start(std::unique_ptr<httplib::Server> server, int port);
  // Stops serving and waits for the server's thread; nothing when none runs.
  void stop();

  bool isRunning() const { return server_ != nullptr; }
  // The port served on; 0 when none is.
  int port() const { return port_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_HTTP_LOOPBACKSERVER_H_
