#ifndef QKL_FOUNDATION_CLOCK_H_
#define QKL_FOUNDATION_CLOCK_H_

#include <chrono>
#include <cstdint>
#include <mutex>

namespace qkl {

// Where the client reads the wall-clock time. Production code asks `Clock::current()`; tests
// install a FakeClock so time-dependent rules (expiry, stamps) run without waiting.
// Thread-safe: every method may be called from any thread.
class Clock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;

  // The clock in use: the system clock unless a test installed another one.
  static Clock& current();

  // Installs `clock` as the current clock; nullptr restores the system clock.
  // REQUIRES: `clock` outlives its installation.
  static void setCurrent(Clock* clock);
};

// The operating system's wall clock.
class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }
};

// A clock that stands still until a test sets or advances it.
class FakeClock final : public Clock {
 public:
  // Starts at 2020-01-01 00:00:00 UTC so that stamps are plausible and stable.
  FakeClock() : now_(std::chrono::seconds(1577836800)) {}
  explicit FakeClock(TimePoint start) : now_(start) {}

  TimePoint now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void set(TimePoint time) {
    std::lock_guard lock(mutex_);
    now_ = time;
  }
  void advance(std::chrono::milliseconds delta) {
    std::lock_guard lock(mutex_);
    now_ += delta;
  }

 private:
  mutable std::mutex mutex_;
  TimePoint now_;  // guarded by mutex_
};

// Milliseconds since 1970-01-01 00:00:00 UTC of `time`.
int64_t millisecondsSince1970(Clock::TimePoint time);

// The current clock's time in milliseconds, and in whole seconds, since 1970.
int64_t nowMilliseconds();
int64_t nowSeconds();

}  // namespace qkl

#endif  // QKL_FOUNDATION_CLOCK_H_
