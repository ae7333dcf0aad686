#ifndef QKL_TOOLS_DEVSERVER_HTTP_SERVERLIMITS_H_
#define QKL_TOOLS_DEVSERVER_HTTP_SERVERLIMITS_H_

#include <sys/socket.h>

#include <chrono>
#include <cstddef>

namespace qkl::devserver {

// What one connection to a development server may cost it. The defaults let a few slow or
// oversized clients neither starve the other clients nor fill the server's memory.
struct ServerLimits {
  // Largest request body; a larger one is refused with 413 and read past without being kept.
  size_t maxBodyBytes = size_t{32} << 20;
  // Largest request line plus headers; a request past it is refused with 400.
  size_t maxHeaderBytes = size_t{64} << 10;
  // Time from the first byte of a request (or from the start of the TLS handshake) until its
  // headers are complete; a connection that takes longer is closed.
  std::chrono::milliseconds headerTimeout{10000};
  // Longest wait for the next bytes while reading or writing.
  std::chrono::milliseconds readTimeout{5000};
  std::chrono::milliseconds writeTimeout{5000};
  // Idle time a kept-alive connection waits for its next request.
  std::chrono::milliseconds keepAliveTimeout{5000};
  // Connections served at once; more wait in the listen backlog.
  size_t workerThreads = 64;
  int listenBacklog = SOMAXCONN;
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_HTTP_SERVERLIMITS_H_
