/*
 * Stands in for a ping socket using memory alone: receive() drains the queue that script() fills,
 * and sendTo() keeps packets for sent() to return.
 */
#include "platform/FakePingSocket.h"

namespace qkl {

std::optional<std::string> FakePingSocket::open() {
  std::lock_guard lock(mutex_);
  return openError_;
}

std::variant<PingSocket::Target, std::string> FakePingSocket::resolve(const std::string& host) {
  std::lock_guard lock(mutex_);
  if (resolveError_) return *resolveError_;
  return Target{"127.0.0.1", host};
}

PingSocket::Result FakePingSocket::sendTo(const std::string&, const Bytes& packet) {
  std::lock_guard lock(mutex_);
  sent_.push_back(packet);
  return {};
}

PingSocket::Result FakePingSocket::receive(size_t) {
  std::function<void()> onEmpty;
  {
    std::lock_guard lock(mutex_);
    if (!results_.empty()) {
      Result result = std::move(results_.front());
      results_.pop_front();
      return result;
    }
    onEmpty = onEmpty_;
  }
  // Runs on a copy with mutex_ released, because the callback may call script(), which takes the
  // same mutex.
  if (onEmpty) onEmpty();
  std::lock_guard lock(mutex_);
  // The queue is checked again under a new lock: a result scripted by the callback is returned by
  // this same call, otherwise the receive reports kTimedOut.
  if (results_.empty()) return {Status::kTimedOut, {}, {}};
  Result result = std::move(results_.front());
  results_.pop_front();
  return result;
}

void FakePingSocket::script(Result result) {
  std::lock_guard lock(mutex_);
  results_.push_back(std::move(result));
}

void FakePingSocket::setOnEmpty(std::function<void()> onEmpty) {
  std::lock_guard lock(mutex_);
  onEmpty_ = std::move(onEmpty);
}

std::vector<Bytes> FakePingSocket::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

}  // namespace qkl
