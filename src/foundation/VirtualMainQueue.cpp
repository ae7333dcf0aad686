/*
 * Runs tasks from a map ordered by due time and posting number, on a clock that moves only when a
 * caller drives it. runNext() is the single step behind runUntilIdle() and advance(): it takes one
 * task under the lock and calls it after release. Both repeat it until nothing is due, so tasks
 * posted meanwhile are picked up too.
 */
#include "foundation/VirtualMainQueue.h"

#include <algorithm>

namespace qkl {

VirtualMainQueue::VirtualMainQueue() : mainThread_(std::this_thread::get_id()) {}

VirtualMainQueue::~VirtualMainQueue() {
  // Destroying a task may post another, so tasks die outside the lock and the swap repeats until
  // it finds the map empty.
  for (;;) {
    decltype(tasks_) dropped;
    {
      std::lock_guard lock(mutex_);
      dropped.swap(tasks_);
    }
    if (dropped.empty()) return;
  }
}

void VirtualMainQueue::post(std::function<void()> task) { postAfter(Duration::zero(), std::move(task)); }

void VirtualMainQueue::postAfter(Duration delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.emplace(Key{now_ + std::max(delay, Duration::zero()), nextSequence_++}, std::move(task));
}

bool VirtualMainQueue::isMainThread() const {
  std::lock_guard lock(mutex_);
  return mainThread_ == std::this_thread::get_id();
}

bool VirtualMainQueue::runNext(Duration limit) {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    mainThread_ = std::this_thread::get_id();
    if (tasks_.empty() || tasks_.begin()->first.first > limit) return false;
    auto first = tasks_.begin();
    // An overdue task must not turn the clock back.
    now_ = std::max(now_, first->first.first);
    task = std::move(first->second);
    tasks_.erase(first);
  }
  // Runs unlocked so that the task may post more work.
  task();
  return true;
}

size_t VirtualMainQueue::runUntilIdle() {
  size_t count = 0;
  while (runNext(now())) ++count;
  return count;
}

size_t VirtualMainQueue::advance(Duration duration) {
  // From 0, advancing by 10 runs a task due at 4 and one it posts for 9, but leaves one due at 11.
  const Duration target = now() + std::max(duration, Duration::zero());
  size_t count = 0;
  while (runNext(target)) ++count;
  {
    std::lock_guard lock(mutex_);
    now_ = target;
  }
  return count + runUntilIdle();
}

MainQueue::Duration VirtualMainQueue::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

size_t VirtualMainQueue::pendingCount() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace qkl
