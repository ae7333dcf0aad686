#ifndef QKL_FOUNDATION_PROPERTY_H_
#define QKL_FOUNDATION_PROPERTY_H_

#include <mutex>
#include <utility>

#include "foundation/ReplaySubject.h"

namespace qkl {

// An observable value, as view models expose their state to screens. values() starts with the
// current value, changes() with the next one; both carry every assignment (equal values too) and
// complete when the property is destroyed.
// Thread rule: assign from one thread at a time (the owner's queue); read and subscribe from any.
template <typename T>
class Property {
 public:
  explicit Property(T initial = T()) : value_(std::move(initial)) { subject_.sendNext(value_); }
  ~Property() { subject_.sendCompleted(); }

  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  T value() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void setValue(T value) {
    {
      std::lock_guard lock(mutex_);
      value_ = value;
    }
    // Sent unlocked: an observer may read or assign again.
    subject_.sendNext(value);
  }

  Signal<T> values() const { return subject_.signal(); }
  Signal<T> changes() const { return subject_.signal().skip(1); }

 private:
  mutable std::mutex mutex_;
  T value_;  // guarded by mutex_
  ReplaySubject<T> subject_{1};
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_PROPERTY_H_
