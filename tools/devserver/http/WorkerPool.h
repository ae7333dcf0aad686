#ifndef QKL_TOOLS_DEVSERVER_HTTP_WORKERPOOL_H_
#define QKL_TOOLS_DEVSERVER_HTTP_WORKERPOOL_H_

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qkl::devserver {

// The worker threads that serve a development server's connections, at most `maxWorkers` of
// them. A worker starts when a task finds none idle, so a server that few clients reach holds few
// threads. A busy machine may refuse a new thread: that is not an error, the task waits for a
// running worker, or runs on the thread that enqueues it when there is none. No worker outlives
// the pool: shutdown() and the destructor finish the queued tasks and join every worker.
// Thread-safe.
class WorkerPool final : public httplib::TaskQueue {
 public:
  // Starts one thread running `body`; throws std::system_error when it cannot.
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

  explicit WorkerPool(size_t maxWorkers, ThreadStarter startThread = {});
  ~WorkerPool() override;

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> task) override;
  // Lets the workers finish what is queued, then joins them. Tasks enqueued later are dropped.
  // REQUIRES: not called from one of the pool's tasks (nor is the destructor).
  void shutdown() override;

  // Workers started so far.
  size_t workerCount() const;

 private:
  // REQUIRES: mutex_ held. False when the system refused the thread.
  bool startWorker();
  void work();

  const size_t maxWorkers_;
  const ThreadStarter startThread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  size_t idle_ = 0;                          // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
  std::vector<std::thread> workers_;         // guarded by mutex_
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_HTTP_WORKERPOOL_H_
