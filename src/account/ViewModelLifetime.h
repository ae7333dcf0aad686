#ifndef QKL_ACCOUNT_VIEWMODELLIFETIME_H_
#define QKL_ACCOUNT_VIEWMODELLIFETIME_H_

#include "foundation/Signal.h"
#include "foundation/SignalOperators.h"
#include "foundation/Subject.h"

namespace qkl {

// Ends a view model's signals with the view model: a signal passed through bind() completes when
// the lifetime is destroyed, and its remaining work (which may touch the view model) never runs.
// Declare it as the owner's last member, so that it goes first.
// Main thread only.
class ViewModelLifetime {
 public:
  ViewModelLifetime() = default;
  ~ViewModelLifetime() { ended_.sendCompleted(); }
  ViewModelLifetime(const ViewModelLifetime&) = delete;
  ViewModelLifetime& operator=(const ViewModelLifetime&) = delete;

  template <class T>
  Signal<T> bind(Signal<T> signal) const {
    return signal.takeUntil(ended_.signal());
  }

 private:
  Subject<bool> ended_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_VIEWMODELLIFETIME_H_
