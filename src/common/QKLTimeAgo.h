#ifndef QKL_COMMON_QKLTIMEAGO_H_
#define QKL_COMMON_QKLTIMEAGO_H_

#include <string>

#include "common/DateFormatters.h"
#include "foundation/Clock.h"

// The date texts of the lists. "Now" and "today" are those of Clock::current().
// Thread-safe.

namespace qkl {

// "3月5日 08:05" (notice, homework and chat rows).
std::string qklLongDateString(Clock::TimePoint date, const DateFormatters& formatters = DateFormatters::shared());
// "16/03/05".
std::string qklMediumDateString(Clock::TimePoint date, const DateFormatters& formatters = DateFormatters::shared());
// "03/05".
std::string onlyDateString(Clock::TimePoint date, const DateFormatters& formatters = DateFormatters::shared());
// "2016-03-05".
std::string birthdayRequestString(Clock::TimePoint date, const DateFormatters& formatters = DateFormatters::shared());
// "08:05" on today's calendar day, else "03/05".
std::string qklShortDateString(Clock::TimePoint date, const DateFormatters& formatters = DateFormatters::shared());
// Elapsed time, in whole units towards zero: under a minute (or in the future) "刚刚", then
// "%ld分钟前", "%ld小时前", "昨天" from 24 hours, the month and day ("3月5日") from 48 hours.
// Elapsed time, not the calendar: 23 hours ago reads 23小时前 across midnight.
std::string qklTimeAgo(Clock::TimePoint date, const DateFormatters& formatters = DateFormatters::shared());
// Same year, month and day as now.
bool isToday(Clock::TimePoint date, const DateFormatters& formatters = DateFormatters::shared());

}  // namespace qkl

#endif  // QKL_COMMON_QKLTIMEAGO_H_
