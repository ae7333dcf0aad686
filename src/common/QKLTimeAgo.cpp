/*
 * Turns a time point into the date texts shown in lists, by handing it to one of the formatters of
 * the DateFormatters passed in. The short form and the elapsed form also read Clock::current(), so
 * their text for the same date changes as time passes.
 */
#include "common/QKLTimeAgo.h"

#include <chrono>
#include <cmath>

namespace qkl {

std::string qklLongDateString(Clock::TimePoint date, const DateFormatters& formatters) {
  return formatters.dateAndTimeFormatter().stringFromDate(date);
}

std::string qklMediumDateString(Clock::TimePoint date, const DateFormatters& formatters) {
  return formatters.lognDateFormatter().stringFromDate(date);
}

std::string onlyDateString(Clock::TimePoint date, const DateFormatters& formatters) {
  return formatters.shortDateFormatter().stringFromDate(date);
}

std::string birthdayRequestString(Clock::TimePoint date, const DateFormatters& formatters) {
  return formatters.birthdayFormatter().stringFromDate(date);
}

std::string qklShortDateString(Clock::TimePoint date, const DateFormatters& formatters) {
  if (isToday(date, formatters)) return formatters.timeFormatter().stringFromDate(date);
  return formatters.shortDateFormatter().stringFromDate(date);
}

std::string qklTimeAgo(Clock::TimePoint date, const DateFormatters& formatters) {
  // Each unit below is counted from the whole elapsed time, largest first, so 5400 seconds give 0
  // days, then 1 hour, and the minutes are not reached. A future date gives zero or negative
  // counts and falls through to the under-a-minute text.
  const double elapsed = std::chrono::duration<double>(Clock::current().now() - date).count();
  const auto days = static_cast<long>(std::trunc(elapsed / 86400));
  if (days >= 2) return formatters.chineseShortDateFormatter().stringFromDate(date);
  if (days == 1) return "昨天";
  const auto hours = static_cast<long>(std::trunc(elapsed / 3600));
  if (hours >= 1) return std::to_string(hours) + "小时前";
  const auto minutes = static_cast<long>(std::trunc(elapsed / 60));
  if (minutes < 1) return "刚刚";
  return std::to_string(minutes) + "分钟前";
}

bool isToday(Clock::TimePoint date, const DateFormatters& formatters) {
  return formatters.isSameDay(date, Clock::current().now());
}

}  // namespace qkl
