/*
 * Turns counts of seconds into day-and-hour texts and derives an activity's state from its start,
 * its end and the current time. activityTimeState picks the countdown, and both countdown texts go
 * through daysAndHours and format.
 */
#include "activity/ActivityTimes.h"

#include <cstdio>

namespace qkl {
namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;

std::string format(const char* pattern, DaysHours value) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, static_cast<long long>(value.days), static_cast<long long>(value.hours));
  return text;
}

}  // namespace

DaysHours daysAndHours(int64_t seconds) {
  DaysHours out;
  out.days = seconds / kDay;
  const int64_t rest = seconds - out.days * kDay;
  // Rounded up in whole numbers: no floating point, so 82801 s is exactly 24 hours.
  out.hours = rest > 0 ? (rest + kHour - 1) / kHour : -((-rest) / kHour);
  // 82801 s gives 0 days and (82801 + 3599) / 3600 = 24 hours, which becomes 1 day 0 hours here.
  if (out.hours >= 24) {
    out.days += out.hours / 24;
    out.hours %= 24;
  }
  return out;
}

std::string startDaysText(int64_t secondsToStart) { return format("还有%lld天%lld小时开始", daysAndHours(secondsToStart)); }

std::string remainingDaysText(int64_t secondsToEnd) {
  if (secondsToEnd <= 0) return "已结束";
  return format("剩余%lld天%lld小时", daysAndHours(secondsToEnd));
}

ActivityTimeState activityTimeState(int64_t start, int64_t end, int64_t now) {
  ActivityTimeState state;
  state.started = start <= now;
  state.ended = end != 0 && end <= now;
  state.running = state.started && !state.ended;
  state.showsTime = !(state.started && end == 0);
  // The start is tested first, so before it the text counts down to it whatever the end is. A
  // started activity without an end matches no branch and keeps an empty text.
  if (!state.started) {
    state.timeText = startDaysText(start - now);
  } else if (state.ended) {
    state.timeText = "已结束";
  } else if (end != 0) {
    state.timeText = remainingDaysText(end - now);
  }
  state.joinTitle = state.running ? "立即参加" : "查看详情";
  return state;
}

}  // namespace qkl
