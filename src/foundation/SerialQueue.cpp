#include "foundation/SerialQueue.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace qkl {

struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> tasks;  // guarded by mutex
  bool stopping = false;                    // guarded by mutex
  std::thread thread;                       // guarded by mutex; started by the first post
  std::atomic<std::thread::id> threadId;    // the thread's, once started

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || !tasks.empty(); });
      if (tasks.empty()) return;  // stopping and drained
      auto task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // captures die outside the lock, they may post
      lock.lock();
    }
  }
};

// The thread starts with the first task: a queue that a start makes but does not use yet costs
// no thread until it does.
SerialQueue::SerialQueue(std::string name) : name_(std::move(name)), state_(std::make_shared<State>()) {}

SerialQueue::~SerialQueue() {
  std::thread thread;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    thread = std::move(state_->thread);
  }
  state_->wake.notify_all();
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
  } else {
    thread.join();
  }
}

void SerialQueue::post(std::function<void()> task) {
  // Once the task is queued it may run and destroy this queue before post() returns, so the rest
  // goes through a state of our own.
  auto state = state_;
  {
    std::lock_guard lock(state->mutex);
    if (state->stopping) return;
    state->tasks.push_back(std::move(task));
    if (!state->thread.joinable()) {
      state->thread = std::thread([state] { state->run(); });
      state->threadId.store(state->thread.get_id(), std::memory_order_release);
      pthread_setname_np(state->thread.native_handle(), name_.substr(0, 15).c_str());
    }
  }
  state->wake.notify_one();
}

bool SerialQueue::isCurrent() const {
  return std::this_thread::get_id() == state_->threadId.load(std::memory_order_acquire);
}

}  // namespace qkl
