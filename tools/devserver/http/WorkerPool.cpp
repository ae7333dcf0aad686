/*
 * Runs queued tasks in order of arrival on threads added on demand, with the queue, idle count and
 * worker list all under one mutex.
 */
#include "devserver/http/WorkerPool.h"

#include <system_error>
#include <utility>

namespace qkl::devserver {

WorkerPool::WorkerPool(size_t maxWorkers, ThreadStarter startThread)
    : maxWorkers_(maxWorkers == 0 ? 1 : maxWorkers), startThread_(std::move(startThread)) {}

WorkerPool::~WorkerPool() { shutdown(); }

size_t WorkerPool::workerCount() const {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

bool WorkerPool::startWorker() {
  try {
    if (startThread_) {
      workers_.push_back(startThread_([this] { work(); }));
    } else {
      workers_.emplace_back([this] { work(); });
    }
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void WorkerPool::enqueue(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  // Queued tasks already claim idle workers: with 2 idle and 1 queued none is started, with 1 and
  // 1 another is. Running inline needs an empty pool, and the lock is released first so the task
  // may itself enqueue.
  if (tasks_.size() >= idle_ && workers_.size() < maxWorkers_ && !startWorker() && workers_.empty()) {
    lock.unlock();
    task();
    return;
  }
  tasks_.push_back(std::move(task));
  lock.unlock();
  wake_.notify_one();
}

void WorkerPool::shutdown() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Emptying the list makes a second call harmless. The joins happen unlocked because workers
    // need the mutex to drain the queue.
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (auto& worker : workers) worker.join();
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    --idle_;
    if (tasks_.empty()) return;  // stopping and drained
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    // Destroys what the task captured before the lock is taken again.
    task = nullptr;
    lock.lock();
  }
}

}  // namespace qkl::devserver
