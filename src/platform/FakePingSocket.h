#ifndef QKL_PLATFORM_FAKEPINGSOCKET_H_
#define QKL_PLATFORM_FAKEPINGSOCKET_H_

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/PingSocket.h"

namespace qkl {

// A ping socket that tests script: sends are recorded, and each receive takes the next scripted
// result; when there is none it calls `onEmpty` (which may script one) and times out if there is
// still none. Thread-safe.
class FakePingSocket final : public PingSocket {
 public:
  std::optional<std::string> open() override;
  std::variant<Target, std::string> resolve(const std::string& host) override;
  void configure(int receiveBufferBytes, std::chrono::milliseconds timeout) override {}
  Result sendTo(const std::string& address, const Bytes& packet) override;
  Result receive(size_t maxBytes) override;

  void failOpen(std::string error) { openError_ = std::move(error); }
  void failResolve(std::string error) { resolveError_ = std::move(error); }
  void script(Result result);
  // Runs when a receive finds nothing scripted (a test stops the run from here).
  void setOnEmpty(std::function<void()> onEmpty);
  std::vector<Bytes> sent() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> openError_;
  std::optional<std::string> resolveError_;
  std::deque<Result> results_;
  std::vector<Bytes> sent_;
  std::function<void()> onEmpty_;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_FAKEPINGSOCKET_H_
