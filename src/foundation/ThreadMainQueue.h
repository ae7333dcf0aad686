#ifndef QKL_FOUNDATION_THREADMAINQUEUE_H_
#define QKL_FOUNDATION_THREADMAINQUEUE_H_

#include <memory>
#include <string>

#include "foundation/MainQueue.h"

namespace qkl {

// A main queue backed by a thread of its own, for programs without a UI loop (tools, the
// development server's clients, integration tests that need real time).
// Thread-safe. Destroying the queue drops the tasks that have not started and joins the thread;
// when the last task itself destroys the queue, the thread finishes on its own.
class ThreadMainQueue final : public MainQueue {
 public:
  explicit ThreadMainQueue(std::string name = "qkl.main");
  ~ThreadMainQueue() override;

  ThreadMainQueue(const ThreadMainQueue&) = delete;
  ThreadMainQueue& operator=(const ThreadMainQueue&) = delete;

  void post(std::function<void()> task) override;
  void postAfter(Duration delay, std::function<void()> task) override;
  bool isMainThread() const override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_THREADMAINQUEUE_H_
