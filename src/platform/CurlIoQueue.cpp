#include "platform/CurlIoQueue.h"

namespace qkl {

void CurlIoQueue::post(std::function<void()> task) {
  if (isCurrent()) {
    // Only this thread writes closed_ and clears pending_. While no task of another thread
    // waits, this one may go before any that comes later; otherwise it queues behind them.
    if (closed_) return;
    if (!pending_.load(std::memory_order_acquire)) {
      local_.push_back(std::move(task));
      return;
    }
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    tasks_.push_back(std::move(task));
    pending_.store(true, std::memory_order_release);
  }
  wake_();
}

void CurlIoQueue::runPending() { runBatch(false); }

void CurlIoQueue::close() {
  while (runBatch(true)) {
  }
}

bool CurlIoQueue::runBatch(bool closing) {
  // The batches' storage comes back as the queue's, so posting allocates nothing once warm.
  std::vector<std::function<void()>> first;
  first.swap(spareLocal_);
  first.swap(local_);
  std::vector<std::function<void()>> batch;
  batch.swap(spare_);
  if (closing || pending_.load(std::memory_order_acquire)) {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
    pending_.store(false, std::memory_order_relaxed);
    if (closing && first.empty() && batch.empty()) closed_ = true;
  }
  if (first.empty() && batch.empty()) {
    spareLocal_.swap(first);
    spare_.swap(batch);
    return false;
  }
  for (auto* tasks : {&first, &batch}) {
    for (auto& task : *tasks) {
      task();
      task = nullptr;  // captures die before the next task runs
    }
    tasks->clear();
  }
  spareLocal_.swap(first);
  spare_.swap(batch);
  return true;
}

}  // namespace qkl
