#ifndef QKL_FOUNDATION_MAINQUEUE_H_
#define QKL_FOUNDATION_MAINQUEUE_H_

#include <chrono>
#include <functional>
#include <memory>

#include "foundation/Executor.h"

namespace qkl {

// The queue of the client's main thread: view models, navigation and storage calls run here.
// The application installs a Qt-backed queue, tests a VirtualMainQueue, so every delay of the
// client runs on a clock the test controls.
// Thread-safe: post() and postAfter() may be called from any thread.
class MainQueue : public Executor {
 public:
  using Duration = std::chrono::nanoseconds;

  // Queues `task` to run once `delay` has passed; tasks due at the same time run in the order
  // they were posted. A delay of zero or less behaves like post().
  virtual void postAfter(Duration delay, std::function<void()> task) = 0;

  // True on the thread that runs this queue's tasks.
  virtual bool isMainThread() const = 0;

  bool isCurrent() const override { return isMainThread(); }

  // The process-wide main queue, or nullptr before one is installed.
  static std::shared_ptr<MainQueue> current();

  // Installs `queue` as the process-wide main queue (nullptr uninstalls) and returns the one
  // installed before.
  static std::shared_ptr<MainQueue> setCurrent(std::shared_ptr<MainQueue> queue);
};

// The installed main queue. REQUIRES: one is installed; `who` names the caller in the message of
// a debug build's abort. A release build logs the missing queue and returns nullptr, and the
// caller drops its task: work meant for the main thread never runs on another thread.
std::shared_ptr<MainQueue> requireMainQueue(const char* who);

// Runs `task` at once when called on the main thread, else posts it to the main queue.
// REQUIRES: a main queue is installed (see requireMainQueue).
void runOnMainThread(std::function<void()> task);

}  // namespace qkl

#endif  // QKL_FOUNDATION_MAINQUEUE_H_
