#include "foundation/ThreadMainQueue.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace qkl {

struct ThreadMainQueue::State {
  using Clock = std::chrono::steady_clock;
  using Key = std::pair<Clock::time_point, uint64_t>;  // due time, posting order

  std::mutex mutex;
  std::condition_variable wake;
  std::map<Key, std::function<void()>> tasks;  // guarded by mutex
  uint64_t nextSequence = 0;                   // guarded by mutex
  bool stopping = false;                       // guarded by mutex
  std::thread thread;                          // constant after construction

  void run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (tasks.empty()) {
        wake.wait(lock);
        continue;
      }
      auto first = tasks.begin();
      if (first->first.first > Clock::now()) {
        wake.wait_until(lock, first->first.first);
        continue;
      }
      auto task = std::move(first->second);
      tasks.erase(first);
      lock.unlock();
      task();
      task = nullptr;  // captures die outside the lock, they may post
      lock.lock();
    }
    // Dropped tasks end what they hold (a subscription ends as lost), which may post: they die
    // outside the lock, and a post now is refused.
    auto dropped = std::move(tasks);
    tasks.clear();
    lock.unlock();
    dropped.clear();
  }
};

ThreadMainQueue::ThreadMainQueue(std::string name) : state_(std::make_shared<State>()) {
  state_->thread = std::thread([state = state_] { state->run(); });
  pthread_setname_np(state_->thread.native_handle(), name.substr(0, 15).c_str());
}

ThreadMainQueue::~ThreadMainQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  if (isMainThread()) {
    state_->thread.detach();
  } else {
    state_->thread.join();
  }
}

void ThreadMainQueue::post(std::function<void()> task) { postAfter(Duration::zero(), std::move(task)); }

void ThreadMainQueue::postAfter(Duration delay, std::function<void()> task) {
  // Once the task is queued it may run and destroy this queue before postAfter() returns, so the
  // rest goes through a state of our own.
  auto state = state_;
  {
    std::lock_guard lock(state->mutex);
    if (state->stopping) return;
    auto due = State::Clock::now() + std::max(delay, Duration::zero());
    state->tasks.emplace(State::Key{due, state->nextSequence++}, std::move(task));
  }
  state->wake.notify_all();
}

bool ThreadMainQueue::isMainThread() const { return std::this_thread::get_id() == state_->thread.get_id(); }

}  // namespace qkl
