#ifndef QKL_FOUNDATION_SERIALQUEUE_H_
#define QKL_FOUNDATION_SERIALQUEUE_H_

#include <memory>
#include <string>

#include "foundation/Executor.h"

namespace qkl {

// A named background queue: one thread that runs posted tasks one at a time in FIFO order.
// The HTTP layer's callback queue and the managers that serialise their own state use it.
// Thread-safe. Destroying the queue runs every task posted before, then joins the thread; tasks
// posted once destruction has begun are dropped. When a task of the queue destroys it, the
// thread drains and finishes on its own.
class SerialQueue final : public Executor {
 public:
  explicit SerialQueue(std::string name);
  ~SerialQueue() override;

  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void post(std::function<void()> task) override;
  bool isCurrent() const override;

  const std::string& name() const { return name_; }

 private:
  struct State;
  const std::string name_;
  std::shared_ptr<State> state_;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_SERIALQUEUE_H_
