#ifndef QKL_ACTIVITY_ACTIVITYTIMES_H_
#define QKL_ACTIVITY_ACTIVITYTIMES_H_

#include <cstdint>
#include <string>

namespace qkl {

// Whole days and hours of a count of seconds: the hours are the remainder rounded up, and a
// remainder that rounds up to 24 hours carries into the next day.
struct DaysHours {
  int64_t days = 0;
  int64_t hours = 0;
};
DaysHours daysAndHours(int64_t seconds);

// "还有%lld天%lld小时开始" of the time until the start.
std::string startDaysText(int64_t secondsToStart);
// "剩余%lld天%lld小时" of the time until the end, "已结束" when none is left.
std::string remainingDaysText(int64_t secondsToEnd);

// The one rule of an activity's state, shared by its card, its header and its join button, by
// the server's clock `now`: started when start <= now; ended when it has an end (not 0) and
// end <= now; running when started and not ended.
struct ActivityTimeState {
  bool started = false;
  bool ended = false;
  bool running = false;
  // Started without an end: no time is shown.
  bool showsTime = true;
  // The start text before the start, "已结束" once ended, else the time left.
  std::string timeText;
  // The card's button: "立即参加" while running, else "查看详情".
  std::string joinTitle;
};
ActivityTimeState activityTimeState(int64_t start, int64_t end, int64_t now);

}  // namespace qkl

#endif  // QKL_ACTIVITY_ACTIVITYTIMES_H_
