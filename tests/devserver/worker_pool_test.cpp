// The development server's worker threads on a machine that refuses new threads.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "devserver/http/WorkerPool.h"

namespace qkl::devserver {
namespace {

// Starts `allowed` threads, then fails as pthread_create does when the system is out of them.
WorkerPool::ThreadStarter refusingAfter(int allowed) {
  auto started = std::make_shared<int>(0);
  return [started, allowed](std::function<void()> body) {
    if ((*started)++ >= allowed) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  };
}

TEST(WorkerPoolTest, ServesEveryTaskAndEndsCleanlyWhateverNumberOfWorkersStarted) {
  struct Case {
    int allowed;
    size_t workers;
  };
  for (const Case& c : {Case{64, 4}, Case{2, 2}, Case{0, 0}}) {
    SCOPED_TRACE(c.allowed);
    std::atomic<int> done{0};
    {
      // Destroyed without shutdown(), as a server's pool is when its listening ends abruptly:
      // a worker left joinable here would end the process.
      WorkerPool pool(4, refusingAfter(c.allowed));
      EXPECT_EQ(pool.workerCount(), c.workers);
      for (int i = 0; i < 50; ++i) pool.enqueue([&] { done.fetch_add(1); });
    }
    EXPECT_EQ(done.load(), 50) << "queued tasks finish before the pool goes";
  }
}

TEST(WorkerPoolTest, DropsTasksEnqueuedAfterShutdown) {
  for (int allowed : {2, 0}) {
    WorkerPool pool(2, refusingAfter(allowed));
    pool.shutdown();
    bool ran = false;
    pool.enqueue([&] { ran = true; });
    pool.shutdown();
    EXPECT_FALSE(ran) << allowed;
  }
}

}  // namespace
}  // namespace qkl::devserver
