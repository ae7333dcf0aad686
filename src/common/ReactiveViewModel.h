#ifndef QKL_COMMON_REACTIVEVIEWMODEL_H_
#define QKL_COMMON_REACTIVEVIEWMODEL_H_

#include "foundation/Property.h"
#include "foundation/Signal.h"

namespace qkl {

// Base of the view models that screens drive: an active flag that the screen sets while it is
// on screen, and signals of its changes, so a view model can refresh each time its screen comes
// back.
// Main thread only.
class ReactiveViewModel {
 public:
  ReactiveViewModel() = default;
  virtual ~ReactiveViewModel() = default;
  ReactiveViewModel(const ReactiveViewModel&) = delete;
  ReactiveViewModel& operator=(const ReactiveViewModel&) = delete;

  bool active() const { return active_.value(); }
  // Setting the value it already has announces nothing.
  void setActive(bool active) {
    if (active_.value() != active) active_.setValue(active);
  }

  // true now when the view model is active, then each time it becomes active.
  Signal<bool> didBecomeActiveSignal() const {
    return active_.values().filter([](const bool& active) { return active; });
  }
  // false each time it stops being active.
  Signal<bool> didBecomeInactiveSignal() const {
    return active_.changes().filter([](const bool& active) { return !active; });
  }

 private:
  Property<bool> active_{false};
};

}  // namespace qkl

#endif  // QKL_COMMON_REACTIVEVIEWMODEL_H_
