#ifndef QKL_FOUNDATION_REPLAYSUBJECT_H_
#define QKL_FOUNDATION_REPLAYSUBJECT_H_

#include <cstddef>
#include <limits>

#include "foundation/Subject.h"

namespace qkl {

// A subject that also hands a new subscriber the last `capacity` values sent (then the end, if
// there was one). Copies share one subject.
// Thread-safe.
template <typename T>
class ReplaySubject : public detail::SubjectHandle<T> {
 public:
  static constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();

  // REQUIRES: capacity > 0 (a subject without replay is a Subject).
  explicit ReplaySubject(size_t capacity = kUnlimited) : detail::SubjectHandle<T>(capacity) {}
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_REPLAYSUBJECT_H_
