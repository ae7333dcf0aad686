/*
 * Each subscription to the fetch signal decides anew whether the manager's groups can be used as
 * they stand or must be requested first. Both routes end in copyLists(), which replaces the two
 * lists together and then marks the model loaded. Until then the previous lists stay in place.
 */
#include "notices/QKLReceiverListViewModel.h"

namespace {

// The result is never null: a null list gives an empty one, and null entries are skipped.
std::shared_ptr<QKLReceiverListViewModel::Groups> copies(const std::shared_ptr<QKLReceiverListViewModel::Groups>& groups) {
  auto copied = std::make_shared<QKLReceiverListViewModel::Groups>();
  if (!groups) return copied;
  for (const auto& group : *groups) {
    if (group) copied->push_back(group->copy());
  }
  return copied;
}

bool holdsGroups(const std::shared_ptr<QKLReceiverListViewModel::Groups>& groups) { return groups && !groups->empty(); }

}  // namespace

void QKLReceiverListViewModel::copyLists() {
  organizations_ = copies(manager_->organizations());
  classes_ = copies(manager_->classes());
  loaded_ = true;
}

qkl::Signal<bool> QKLReceiverListViewModel::fetchReceiverList() {
  std::weak_ptr<bool> alive = alive_;
  return qkl::Signal<bool>::create([this, alive](const qkl::Subscriber<bool>& subscriber) -> qkl::Disposable {
    if (!manager_) {
      loaded_ = true;
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    // One empty kind is enough to fetch: three staff groups with no class groups still go to the
    // server.
    if (holdsGroups(manager_->organizations()) && holdsGroups(manager_->classes())) {
      copyLists();
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    return manager_->asyncFetchReceiverList().subscribe(
        [](const auto&) {}, [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [this, alive, subscriber] {
          if (alive.expired()) return;
          copyLists();
          subscriber.sendCompleted();
        });
  });
}
