/*
 * Checks the queues that run tasks for the main thread and for background work. VirtualMainQueue
 * has a clock that moves only when the test advances it, so timing is exact there. SerialQueue and
 * ThreadMainQueue run on real threads, and their tests wait on promises or on the destructor's
 * join before reading results. The two differ at destruction: the serial queue finishes its posted
 * tasks, while the thread main queue drops tasks not yet due.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/MainQueue.h"
#include "foundation/SerialQueue.h"
#include "foundation/ThreadMainQueue.h"
#include "foundation/VirtualMainQueue.h"

namespace qkl {
namespace {

using namespace std::chrono_literals;

TEST(VirtualMainQueueTest, RunsPostedTasksInOrderAndDelayedOnesByDueTime) {
  VirtualMainQueue queue;
  std::vector<std::string> log;
  auto record = [&](std::string name) { return [&log, name] { log.push_back(name); }; };
  queue.postAfter(3s, record("3s"));
  queue.postAfter(300ms, record("300ms a"));
  queue.post(record("now 1"));
  queue.postAfter(1s, record("1s"));
  queue.postAfter(300ms, record("300ms b"));
  queue.post(record("now 2"));
  // A negative delay counts as due now, and the task lines up behind the ones already due, so it
  // runs after "now 2".
  queue.postAfter(-1s, record("negative"));

  // Runs just the three tasks due at time zero. The clock stays at 0 and the delayed tasks keep
  // waiting.
  EXPECT_EQ(queue.runUntilIdle(), 3u);
  EXPECT_EQ(log, (std::vector<std::string>{"now 1", "now 2", "negative"}));
  EXPECT_EQ(queue.now(), 0ms);

  EXPECT_EQ(queue.advance(299ms), 0u);
  // 299 ms + 1 ms reaches 300 ms exactly, and the two tasks with equal due times run in the order
  // they were posted.
  EXPECT_EQ(queue.advance(1ms), 2u);
  EXPECT_EQ(queue.advance(10s), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"now 1", "now 2", "negative", "300ms a", "300ms b", "1s", "3s"}));
  // The clock ends at the full sum, 299 + 1 + 10000 ms, not at the 3 s when the last task was due.
  EXPECT_EQ(queue.now(), 10300ms);
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(VirtualMainQueueTest, TaskSeesItsDueTimeAndMayPostMore) {
  VirtualMainQueue queue;
  std::vector<MainQueue::Duration> seen;
  queue.postAfter(1s, [&] {
    seen.push_back(queue.now());
    // A repeating 1 s tick, as countdowns use; delays count from the task's own due time.
    queue.postAfter(1s, [&] { seen.push_back(queue.now()); });
    queue.post([&] { seen.push_back(queue.now()); });
  });
  queue.advance(5s);
  // The outer task and the one it posts without delay both see 1 s, and the repeated tick sees 1 s
  // + 1 s = 2 s, though one call advanced the clock by 5 s.
  EXPECT_EQ(seen, (std::vector<MainQueue::Duration>{1s, 1s, 2s}));
  EXPECT_EQ(queue.now(), 5s);
}

TEST(VirtualMainQueueTest, MainThreadIsTheDrivingThread) {
  VirtualMainQueue queue;
  EXPECT_TRUE(queue.isMainThread());
  EXPECT_TRUE(queue.isCurrent());
  bool onMain = true;
  std::thread([&] { onMain = queue.isMainThread(); }).join();
  EXPECT_FALSE(onMain);
}

TEST(MainQueueTest, CurrentIsInstalledAndRunOnMainThreadHops) {
  auto queue = std::make_shared<VirtualMainQueue>();
  // The current queue is shared state, so the one found here is put back at the end for the tests
  // that follow.
  auto previous = MainQueue::setCurrent(queue);
  EXPECT_EQ(MainQueue::current(), queue);

  int ran = 0;
  runOnMainThread([&] { ++ran; });
  EXPECT_EQ(ran, 1);  // already on the main thread: inline
  // Off the main thread the call only posts, so the count stays at 1 until the main queue is run.
  std::thread([&] { runOnMainThread([&] { ++ran; }); }).join();
  EXPECT_EQ(ran, 1);
  queue->runUntilIdle();
  EXPECT_EQ(ran, 2);

  MainQueue::setCurrent(previous);
}

TEST(SerialQueueTest, RunsInOrderOnItsOwnThreadAndDrainsOnDestruction) {
  // These need no lock: only the worker writes them, and the test reads them after the destructor
  // has joined that thread.
  std::vector<int> order;
  std::vector<bool> onQueue;
  std::thread::id worker;
  {
    SerialQueue queue("qkl.test");
    EXPECT_EQ(queue.name(), "qkl.test");
    EXPECT_FALSE(queue.isCurrent());
    for (int i = 0; i < 100; ++i) {
      queue.post([&, i] {
        order.push_back(i);
        onQueue.push_back(queue.isCurrent());
        worker = std::this_thread::get_id();
      });
    }
  }  // the destructor runs all 100, then joins
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(std::count(onQueue.begin(), onQueue.end(), true), 100);
  EXPECT_NE(worker, std::this_thread::get_id());
}

// Reads the thread count the Linux kernel reports for this process. The 8 skips the length of
// "Threads:", and std::stoi skips the blanks after it. The result is -1 if no such line is found.
int threadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

TEST(SerialQueueTest, StartsItsThreadWithItsFirstTask) {
  const int before = threadsOfThisProcess();
  {
    SerialQueue idle("qkl.idle");  // made and destroyed unused: no thread, nothing to join
    EXPECT_FALSE(idle.isCurrent());
  }
  SerialQueue queue("qkl.lazy");
  EXPECT_EQ(threadsOfThisProcess(), before);
  std::promise<bool> ran;
  queue.post([&] { ran.set_value(queue.isCurrent()); });
  // Waiting for the task guarantees that the worker thread exists before the threads are counted
  // again.
  EXPECT_TRUE(ran.get_future().get());
  EXPECT_EQ(threadsOfThisProcess(), before + 1);
}

TEST(SerialQueueTest, MayBeDestroyedByItsOwnTask) {
  auto queue = std::make_shared<SerialQueue>("qkl.self");
  std::promise<void> done;
  // The pointer is captured by reference on purpose. A copy inside the task would be another
  // owner, and the reset would then not destroy the queue.
  queue->post([&queue, &done] {
    queue.reset();  // the last owner lets go from inside: must not join itself
    done.set_value();
  });
  done.get_future().wait();
}

TEST(ThreadMainQueueTest, RunsDelayedTasksByDueTimeOnItsThread) {
  ThreadMainQueue queue;
  std::promise<std::vector<int>> result;
  auto order = std::make_shared<std::vector<int>>();
  bool onMain = false;
  // Each delay counts from its own post: the later-posted task is due first only while the two
  // posts are less than the difference apart, which a loaded machine can stretch. The order is
  // checked when they were.
  const auto start = std::chrono::steady_clock::now();
  queue.postAfter(200ms, [&, order] {
    order->push_back(2);
    result.set_value(*order);
  });
  queue.postAfter(5ms, [order] { order->push_back(1); });
  // 195 ms is the difference of the two delays, 200 - 5.
  const bool dueInOrder = std::chrono::steady_clock::now() - start < 195ms;
  queue.post([&, order] {
    order->push_back(0);
    onMain = queue.isMainThread();
  });
  // Also orders the memory accesses: the task that sets the result runs after the one that writes
  // onMain, so reading the flag below is no race.
  const std::vector<int> ran = result.get_future().get();
  if (dueInOrder) EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(onMain);
  EXPECT_FALSE(queue.isMainThread());
}

TEST(ThreadMainQueueTest, DestructionDropsTasksNotYetDue) {
  auto ran = std::make_shared<bool>(false);
  {
    ThreadMainQueue queue;
    // With an hour's delay the task cannot fall due during the test, so only a destructor that ran
    // or awaited it could make the check fail.
    queue.postAfter(1h, [ran] { *ran = true; });
  }
  EXPECT_FALSE(*ran);
}

}  // namespace
}  // namespace qkl
