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

// The worker threads that serve a development server's connections. It starts as many of the
// asked-for workers as the system lets it (a busy machine may refuse new threads: that is not an
// error) and, when it could start none, runs each task on the thread that enqueues it. Whatever
// happens, no worker outlives the pool: the destructor finishes the queued tasks and joins them.
// Thread-safe.
class WorkerPool final : public httplib::TaskQueue {
 public:
  // Starts one thread running `body`; throws std::system_error when it cannot.
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

  explicit WorkerPool(size_t workers, const ThreadStarter& startThread = {});
  ~WorkerPool() override;

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> task) override;
  // Lets the workers finish what is queued, then joins them. Tasks enqueued later are dropped.
  // REQUIRES: not called from one of the pool's tasks (nor is the destructor).
  void shutdown() override;

  size_t workerCount() const { return workers_.size(); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
  std::vector<std::thread> workers_;         // constant after construction, until joined
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_HTTP_WORKERPOOL_H_
