// The development server's worker threads: started as connections need them, up to the limit,
// and on a machine that refuses new threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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

// Tasks that hold their worker until released.
class Gate {
 public:
  std::function<void()> task() {
    return [this] {
      std::unique_lock lock(mutex_);
      ++running_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
    };
  }
  bool waitForRunning(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return running_ >= count; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int running_ = 0;
  bool open_ = false;
};

TEST(WorkerPoolTest, StartsAWorkerWhenATaskFindsNoneIdleUpToTheLimit) {
  Gate gate;  // outlives the pool: its queued tasks run as the pool ends
  WorkerPool pool(3);
  EXPECT_EQ(pool.workerCount(), 0u) << "no thread before the first connection";
  pool.enqueue(gate.task());
  pool.enqueue(gate.task());
  ASSERT_TRUE(gate.waitForRunning(2));
  EXPECT_EQ(pool.workerCount(), 2u);
  for (int i = 0; i < 3; ++i) pool.enqueue(gate.task());
  ASSERT_TRUE(gate.waitForRunning(3));
  EXPECT_EQ(pool.workerCount(), 3u) << "the rest wait for a worker";
  gate.open();
  pool.shutdown();
}

TEST(WorkerPoolTest, ServesEveryTaskAndEndsCleanlyWhenTheSystemRefusesThreads) {
  for (int allowed : {2, 0}) {
    SCOPED_TRACE(allowed);
    std::atomic<int> done{0};
    std::atomic<int> onCaller{0};
    const auto caller = std::this_thread::get_id();
    {
      // Destroyed without shutdown(): a worker left joinable here would end the process.
      WorkerPool pool(4, refusingAfter(allowed));
      for (int i = 0; i < 50; ++i) {
        pool.enqueue([&] {
          if (std::this_thread::get_id() == caller) onCaller.fetch_add(1);
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          done.fetch_add(1);
        });
      }
      EXPECT_LE(pool.workerCount(), static_cast<size_t>(allowed));
    }
    EXPECT_EQ(done.load(), 50) << "queued tasks finish before the pool goes";
    EXPECT_EQ(onCaller.load(), allowed == 0 ? 50 : 0) << "without a worker the enqueuing thread serves";
  }
}

TEST(WorkerPoolTest, DropsTasksEnqueuedAfterShutdown) {
  for (int allowed : {2, 0}) {
    WorkerPool pool(2, refusingAfter(allowed));
    pool.enqueue([] {});
    pool.shutdown();
    bool ran = false;
    pool.enqueue([&] { ran = true; });
    pool.shutdown();
    EXPECT_FALSE(ran) << allowed;
  }
}

}  // namespace
}  // namespace qkl::devserver
