/*
 * Keeps one snapshot and a map of watchers under one mutex; set() stores the new state first, then
 * notifies.
 */
#include "platform/FakeNetworkStatus.h"

#include <vector>

namespace qkl {

NetworkStatus::Snapshot FakeNetworkStatus::current() {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

std::optional<Disposable> FakeNetworkStatus::watch(std::function<void()> changed) {
  std::lock_guard lock(mutex_);
  const int id = nextWatcher_++;
  watchers_.emplace(id, std::move(changed));
  return Disposable([this, id] {
    std::lock_guard lock(mutex_);
    watchers_.erase(id);
  });
}

void FakeNetworkStatus::set(Snapshot snapshot) {
  std::vector<std::function<void()>> watchers;
  {
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(snapshot);
    for (const auto& entry : watchers_) watchers.push_back(entry.second);
  }
  // The copied callbacks run after the lock is released, so a watcher may call current() or
  // watch(), or dispose itself, without deadlocking on mutex_.
  for (const auto& changed : watchers) changed();
}

}  // namespace qkl
