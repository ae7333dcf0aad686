#ifndef QKL_TRANSPORT_SOCKETSESSION_H_
#define QKL_TRANSPORT_SOCKETSESSION_H_

#include <functional>
#include <memory>
#include <optional>

#include "foundation/Error.h"
#include "protocol/common/CommonTypes.h"
#include "transport/SocketSessionTask.h"

// The session of the socket transport, kept for the day the client speaks to the message server
// over a socket. Today it makes no task and registers nothing: every message goes through
// QKLThriftSession over HTTP.
// Thread-safe (it holds nothing).
class SocketSession {
 public:
  using Completion = std::function<void(std::shared_ptr<QKLResponse> response, std::optional<qkl::Error> error)>;
  using PushHandler = std::function<void(std::shared_ptr<QKLResponse> push)>;

  // Always nullptr; `completion` is never called.
  std::shared_ptr<SocketSessionTask> taskWithRequest(std::shared_ptr<QKLRequest> request, Completion completion);
  // Does nothing; `handler` is never called.
  void registerPush(PushHandler handler);
};

#endif  // QKL_TRANSPORT_SOCKETSESSION_H_
