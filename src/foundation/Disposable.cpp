#include "foundation/Disposable.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace qkl {

struct Disposable::State {
  std::mutex mutex;
  std::function<void()> action;  // guarded by mutex
  bool disposed = false;         // guarded by mutex
};

Disposable::Disposable() : state_(std::make_shared<State>()) {}

Disposable::Disposable(std::function<void()> action) : Disposable() { state_->action = std::move(action); }

void Disposable::dispose() const {
  std::function<void()> action;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->disposed) return;
    state_->disposed = true;
    action = std::move(state_->action);
    state_->action = nullptr;
  }
  // Runs unlocked: the action may dispose other things, or this one again.
  if (action) action();
}

bool Disposable::isDisposed() const {
  std::lock_guard lock(state_->mutex);
  return state_->disposed;
}

struct CompositeDisposable::State {
  std::mutex mutex;
  std::vector<Disposable> children;  // guarded by mutex
  bool disposed = false;             // guarded by mutex
};

CompositeDisposable::CompositeDisposable() : state_(std::make_shared<State>()) {}

void CompositeDisposable::add(Disposable disposable) const {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->disposed) {
      auto& children = state_->children;
      // Drops children already disposed, so that long-lived composites do not grow without end:
      // only when the storage is full, so an add costs no pass over all the children.
      if (children.size() == children.capacity()) {
        std::erase_if(children, [](const Disposable& child) { return child.isDisposed(); });
        if (children.capacity() == 0) children.reserve(4);
      }
      children.push_back(std::move(disposable));
      return;
    }
  }
  disposable.dispose();
}

void CompositeDisposable::remove(const Disposable& disposable) const {
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->children, [&](const Disposable& child) { return child.state_ == disposable.state_; });
}

void CompositeDisposable::dispose() const {
  std::vector<Disposable> children;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->disposed) return;
    state_->disposed = true;
    children.swap(state_->children);
  }
  for (const auto& child : children) child.dispose();
}

bool CompositeDisposable::isDisposed() const {
  std::lock_guard lock(state_->mutex);
  return state_->disposed;
}

Disposable CompositeDisposable::asDisposable() const {
  return Disposable([state = state_] { CompositeDisposable(state).dispose(); });
}

}  // namespace qkl
