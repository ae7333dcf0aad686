#include "devserver/http/LoopbackServer.h"

#include <chrono>

#include "devserver/http/GuardedServer.h"

namespace qkl::devserver {

LoopbackServer::LoopbackServer() = default;

LoopbackServer::~LoopbackServer() { stop(); }

int LoopbackServer::start(std::unique_ptr<httplib::Server> server, int port) {
  stop();
  int bound = 0;
  if (auto* https = dynamic_cast<GuardedHttpsServer*>(server.get())) {
    bound = https->bindLoopback("127.0.0.1", port);
  } else if (auto* http = dynamic_cast<GuardedHttpServer*>(server.get())) {
    bound = http->bindLoopback("127.0.0.1", port);
  }
  if (bound == 0) return 0;
  server_ = std::move(server);
  // The socket already listens: connections made before the loop starts wait in its backlog.
  thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
  // stop() before the loop runs would leave the loop waiting for connections forever.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  port_ = bound;
  return bound;
}

void LoopbackServer::stop() {
  if (!server_) return;
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  port_ = 0;
}

}  // namespace qkl::devserver
