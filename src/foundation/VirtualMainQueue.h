#ifndef QKL_FOUNDATION_VIRTUALMAINQUEUE_H_
#define QKL_FOUNDATION_VIRTUALMAINQUEUE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "foundation/MainQueue.h"

namespace qkl {

// A main queue on a virtual clock for tests. Nothing runs until the test drives the queue with
// runUntilIdle() or advance(); nothing ever sleeps. Posted tasks run in FIFO order, delayed ones
// in order of their due time (posting order among equal times).
// Thread-safe: tasks may be posted from any thread. The thread that created the queue, or that
// last drove it, counts as the main thread.
class VirtualMainQueue final : public MainQueue {
 public:
  VirtualMainQueue();
  // Drops the tasks still queued; what they end may post more, which is dropped in turn.
  ~VirtualMainQueue() override;

  void post(std::function<void()> task) override;
  void postAfter(Duration delay, std::function<void()> task) override;
  bool isMainThread() const override;

  // Runs every task that is due now, including tasks those tasks post for now, and returns how
  // many ran. The clock does not move.
  size_t runUntilIdle();

  // Moves the clock forward by `duration`, running each task when its due time is reached
  // (the clock reads that due time while it runs), then runs what is due at the end.
  // Returns how many tasks ran.
  size_t advance(Duration duration);

  // Virtual time since the queue was created.
  Duration now() const;

  // Number of tasks waiting, due or not.
  size_t pendingCount() const;

 private:
  using Key = std::pair<Duration, uint64_t>;  // due time, posting order

  // Runs the first task when it is due by `limit`; false when none is.
  bool runNext(Duration limit);

  mutable std::mutex mutex_;
  std::map<Key, std::function<void()>> tasks_;  // guarded by mutex_
  Duration now_{0};                             // guarded by mutex_
  uint64_t nextSequence_ = 0;                   // guarded by mutex_
  std::thread::id mainThread_;                  // guarded by mutex_
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_VIRTUALMAINQUEUE_H_
