#include "devserver/http/WorkerPool.h"

#include <system_error>
#include <utility>

namespace qkl::devserver {

WorkerPool::WorkerPool(size_t workers, const ThreadStarter& startThread) {
  workers_.reserve(workers);
  for (size_t i = 0; i < workers; ++i) {
    try {
      if (startThread) {
        workers_.push_back(startThread([this] { work(); }));
      } else {
        workers_.emplace_back([this] { work(); });
      }
    } catch (const std::system_error&) {
      break;  // serve with the workers started so far
    }
  }
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> task) {
  if (workers_.empty()) {
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    lock.unlock();
    task();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;  // stopping and drained
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
  }
}

}  // namespace qkl::devserver
