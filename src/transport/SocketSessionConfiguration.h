#ifndef QKL_TRANSPORT_SOCKETSESSIONCONFIGURATION_H_
#define QKL_TRANSPORT_SOCKETSESSIONCONFIGURATION_H_

#include <memory>
#include <mutex>

#include "protocol/common/CommonTypes.h"

// What the socket transport would start its exchanges with: the header of the connection. Kept
// for the day the client speaks to the message server over a socket; nothing reads it today.
// Thread-safe.
class SocketSessionConfiguration {
 public:
  SocketSessionConfiguration() = default;
  SocketSessionConfiguration(const SocketSessionConfiguration&) = delete;
  SocketSessionConfiguration& operator=(const SocketSessionConfiguration&) = delete;

  // The running client core's configuration. REQUIRES: a core is running.
  static SocketSessionConfiguration& sharedConfiguration();

  std::shared_ptr<QKLHeader> header() const;
  void setHeader(std::shared_ptr<QKLHeader> header);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<QKLHeader> header_;  // guarded by mutex_
};

#endif  // QKL_TRANSPORT_SOCKETSESSIONCONFIGURATION_H_
