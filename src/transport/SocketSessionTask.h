#ifndef QKL_TRANSPORT_SOCKETSESSIONTASK_H_
#define QKL_TRANSPORT_SOCKETSESSIONTASK_H_

#include <cstdint>
#include <memory>
#include <mutex>

#include "protocol/common/CommonTypes.h"

// One exchange of the socket transport, kept for the day the client speaks to the message server
// over a socket: it holds its envelope and reply and does nothing. The envelope and the reply are
// copied when set (their nested structs are shared), and so is a copy of the task.
// Thread-safe.
class SocketSessionTask {
 public:
  SocketSessionTask() = default;
  SocketSessionTask(const SocketSessionTask& other);
  SocketSessionTask& operator=(const SocketSessionTask& other);

  std::shared_ptr<QKLRequest> request() const;
  void setRequest(const std::shared_ptr<QKLRequest>& request);
  std::shared_ptr<QKLResponse> response() const;
  void setResponse(const std::shared_ptr<QKLResponse>& response);
  uint64_t taskIdentifier() const;
  void setTaskIdentifier(uint64_t identifier);

  // No effect.
  void suspend() {}
  void resume() {}
  void cancel() {}

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<QKLRequest> request_;    // guarded by mutex_
  std::shared_ptr<QKLResponse> response_;  // guarded by mutex_
  uint64_t taskIdentifier_ = 0;            // guarded by mutex_
};

#endif  // QKL_TRANSPORT_SOCKETSESSIONTASK_H_
