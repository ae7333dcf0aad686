#include "foundation/MainQueue.h"

#include <mutex>
#include <utility>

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

void runOnMainThread(std::function<void()> task) {
  auto queue = MainQueue::current();
  if (!queue || queue->isMainThread()) {
    task();
  } else {
    queue->post(std::move(task));
  }
}

}  // namespace qkl
