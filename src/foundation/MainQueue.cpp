#include "foundation/MainQueue.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "foundation/BuildKind.h"
#include "foundation/Log.h"

namespace qkl {
namespace {

std::mutex& currentMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<MainQueue>& currentQueue() {
  static std::shared_ptr<MainQueue> queue;  // guarded by currentMutex()
  return queue;
}

}  // namespace

std::shared_ptr<MainQueue> MainQueue::current() {
  std::lock_guard lock(currentMutex());
  return currentQueue();
}

std::shared_ptr<MainQueue> MainQueue::setCurrent(std::shared_ptr<MainQueue> queue) {
  std::lock_guard lock(currentMutex());
  return std::exchange(currentQueue(), std::move(queue));
}

std::shared_ptr<MainQueue> requireMainQueue(const char* who) {
  auto queue = MainQueue::current();
  if (queue) return queue;
  // A debug build stops; an optimised one logs and drops the task. Both ways compile in every
  // build, so the build that tests run finds a fault in either.
  if constexpr (!kOptimisedBuild) {
    std::fprintf(stderr, "%s: no main queue installed (install one with MainQueue::setCurrent first)\n", who);
    std::abort();
  }
  QKL_LOG_ERROR("{}: no main queue installed; the task is dropped", who);
  return nullptr;
}

void runOnMainThread(std::function<void()> task) {
  auto queue = requireMainQueue("runOnMainThread");
  if (!queue) return;
  if (queue->isMainThread()) {
    task();
  } else {
    queue->post(std::move(task));
  }
}

}  // namespace qkl
