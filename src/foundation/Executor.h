#ifndef QKL_FOUNDATION_EXECUTOR_H_
#define QKL_FOUNDATION_EXECUTOR_H_

#include <functional>

namespace qkl {

// A place where closures run one after another: the main queue or a serial background queue.
// Thread-safe: post() may be called from any thread.
class Executor {
 public:
  virtual ~Executor() = default;

  // Queues `task` to run after every task posted before it. Never runs it inline.
  virtual void post(std::function<void()> task) = 0;

  // True when called from inside a task of this executor.
  virtual bool isCurrent() const = 0;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_EXECUTOR_H_
