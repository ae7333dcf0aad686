#ifndef QKL_UI_QTMAINQUEUE_H_
#define QKL_UI_QTMAINQUEUE_H_

#include <memory>

#include "foundation/MainQueue.h"

namespace qkl {

// The client's main queue on the Qt event loop of the application's thread. Tasks run from the
// event loop, never inline; delayed tasks due at the same time run in the order they were posted.
// Thread-safe: post() and postAfter() may be called from any thread.
// REQUIRES: a QCoreApplication exists when the queue is made. Tasks still queued when the
// application object is destroyed are dropped.
class QtMainQueue final : public MainQueue {
 public:
  QtMainQueue();
  ~QtMainQueue() override;

  QtMainQueue(const QtMainQueue&) = delete;
  QtMainQueue& operator=(const QtMainQueue&) = delete;

  void post(std::function<void()> task) override;
  void postAfter(Duration delay, std::function<void()> task) override;
  bool isMainThread() const override;

 private:
  class Timers;
  std::shared_ptr<Timers> timers_;
};

}  // namespace qkl

#endif  // QKL_UI_QTMAINQUEUE_H_
