#ifndef QKL_PLATFORM_CURLIOQUEUE_H_
#define QKL_PLATFORM_CURLIOQUEUE_H_

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/Executor.h"

namespace qkl {

// The HTTP client's I/O thread as a serial executor. Tasks are kept until the thread that owns
// the queue runs them between transfers; a post from another thread wakes that thread.
//
// Thread-safe: post() and isCurrent() from any thread; runPending() and close() on the owning
// thread only.
class CurlIoQueue final : public Executor {
 public:
  // `wake` makes the owning thread return from its wait; it may be called from any thread.
  explicit CurlIoQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  CurlIoQueue(const CurlIoQueue&) = delete;
  CurlIoQueue& operator=(const CurlIoQueue&) = delete;

  // Drops `task` once the queue is closed. Posted from the owning thread itself, the task runs
  // before that thread next waits, without a wake-up (and without a lock while no task of another
  // thread waits).
  void post(std::function<void()> task) override;
  bool isCurrent() const override { return std::this_thread::get_id() == owner_.load(); }

  // Names the calling thread as the one that runs the tasks.
  void adoptCallingThread() { owner_ = std::this_thread::get_id(); }

  // True while tasks wait to run. Takes no lock. Owning thread only.
  bool hasPending() const { return !local_.empty() || pending_.load(std::memory_order_acquire); }
  // Runs the tasks posted so far; tasks they post wait for the next call.
  void runPending();
  // Runs tasks until none is left, then drops whatever is posted later. Also the way to refuse
  // every task when no thread will ever run them.
  void close();

 private:
  // Runs one batch; returns false when none was waiting (closing the queue when `closing`).
  bool runBatch(bool closing);

  const std::function<void()> wake_;
  std::atomic<std::thread::id> owner_{};

  std::mutex mutex_;
  std::vector<std::function<void()>> tasks_;  // Guarded by mutex_.
  // Whether tasks_ holds any: written under mutex_, read without it so that the owning thread's
  // passes with nothing queued take no lock. A post from another thread wakes the owner after
  // writing it; one from the owner is seen in order.
  std::atomic<bool> pending_{false};
  // Owning thread only: tasks it posted itself while tasks_ was empty, so all of them come
  // before all of tasks_; and storage for the next batches.
  std::vector<std::function<void()>> local_;
  std::vector<std::function<void()>> spare_;
  std::vector<std::function<void()>> spareLocal_;
  bool closed_ = false;  // Guarded by mutex_; the owning thread alone writes it.
};

}  // namespace qkl

#endif  // QKL_PLATFORM_CURLIOQUEUE_H_
