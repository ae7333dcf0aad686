#include "platform/CurlIoQueue.h"

namespace qkl {

void CurlIoQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    tasks_.push_back(std::move(task));
    pending_.store(true, std::memory_order_release);
  }
  if (!isCurrent()) wake_();
}

void CurlIoQueue::runPending() { runBatch(false); }

void CurlIoQueue::close() {
  while (runBatch(true)) {
  }
}

bool CurlIoQueue::runBatch(bool closing) {
  if (!closing && !hasPending()) return false;
  // The batch's storage comes back as the queue's, so posting allocates nothing once warm.
  std::vector<std::function<void()>> batch;
  batch.swap(spare_);
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) {
      if (closing) closed_ = true;
      spare_.swap(batch);
      return false;
    }
    batch.swap(tasks_);
    pending_.store(false, std::memory_order_relaxed);
  }
  for (auto& task : batch) {
    task();
    task = nullptr;  // captures die before the next task runs
  }
  batch.clear();
  spare_.swap(batch);
  return true;
}

}  // namespace qkl
