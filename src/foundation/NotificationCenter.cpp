/*
 * Delivers named notifications to observers through a shared, mutex-guarded list of entries. add()
 * appends an entry and returns a token that removes it; post() copies the matching entries under
 * the lock, then calls them without it. Signals subscribe through the same add().
 */
#include "foundation/NotificationCenter.h"

#include <atomic>
#include <utility>

namespace qkl {

struct NotificationCenter::Entry {
  uint64_t id;
  std::string name;
  Handler handler;
  // Atomic because disposal clears it and post() reads it, both without the mutex.
  std::atomic<bool> active{true};
};

struct NotificationCenter::State {
  std::mutex mutex;
  std::vector<std::shared_ptr<Entry>> entries;  // guarded by mutex, in the order added
  uint64_t nextId = 0;                          // guarded by mutex
};

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter();  // never destroyed: used at exit
  return *center;
}

Disposable NotificationCenter::addObserver(const std::string& name, Handler handler) {
  return add(state_, name, std::move(handler));
}

Disposable NotificationCenter::add(const std::shared_ptr<State>& state, const std::string& name, Handler handler) {
  auto entry = std::make_shared<Entry>();
  entry->name = name;
  entry->handler = std::move(handler);
  {
    std::lock_guard lock(state->mutex);
    entry->id = state->nextId++;
    state->entries.push_back(entry);
  }
  std::weak_ptr<State> weakState = state;
  std::weak_ptr<Entry> weakEntry = entry;
  return Disposable([weakState, weakEntry] {
    auto entry = weakEntry.lock();
    if (!entry) return;
    // Cleared before the erase, so a post() that already copied this entry skips it.
    entry->active = false;
    if (auto state = weakState.lock()) {
      std::lock_guard lock(state->mutex);
      // The local `entry` still holds a reference, so the handler and its captures are destroyed
      // after the mutex is released.
      std::erase(state->entries, entry);
    }
  });
}

void NotificationCenter::post(const std::string& name, NotificationUserInfo userInfo) {
  // A snapshot: observers added during this post are not called for it.
  std::vector<std::shared_ptr<Entry>> matching;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& entry : state_->entries) {
      if (entry->name.empty() || entry->name == name) matching.push_back(entry);
    }
  }
  const Notification notification{name, std::move(userInfo)};
  // Called unlocked: handlers may add and remove observers or post again.
  for (const auto& entry : matching) {
    if (entry->active) entry->handler(notification);
  }
}

Signal<Notification> NotificationCenter::notifications(const std::string& name) {
  // Captures the state, not `this`, so the signal does not depend on the center's lifetime.
  return Signal<Notification>::create([state = state_, name](const Subscriber<Notification>& subscriber) {
    return add(state, name, [subscriber](const Notification& notification) { subscriber.sendNext(notification); });
  });
}

}  // namespace qkl
