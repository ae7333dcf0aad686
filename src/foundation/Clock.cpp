/*
 * Supplies the current time from the installed clock, or from the system clock when none is
 * installed.
 */
#include "foundation/Clock.h"

#include <atomic>

namespace qkl {
namespace {

SystemClock& systemClock() {
  static SystemClock clock;
  return clock;
}

std::atomic<Clock*> installed{nullptr};

}  // namespace

Clock& Clock::current() {
  // Loaded once, so the null test and the dereference use the same pointer even if setCurrent()
  // runs in between.
  Clock* clock = installed.load(std::memory_order_acquire);
  return clock ? *clock : systemClock();
}

void Clock::setCurrent(Clock* clock) { installed.store(clock, std::memory_order_release); }

int64_t millisecondsSince1970(Clock::TimePoint time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

int64_t nowMilliseconds() { return millisecondsSince1970(Clock::current().now()); }

// Truncates: 1999 ms gives 1.
int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(Clock::current().now().time_since_epoch())
      .count();
}

}  // namespace qkl
