#include "common/DateFormatters.h"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <chrono>

namespace qkl {
namespace {

struct Day {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  bool operator==(const Day&) const = default;
};

}  // namespace

DateFormatters::DateFormatters(const std::string& localeId, const std::string& timeZoneId)
    : timeZoneId_(timeZoneId),
      dateAndTime_("M'月'd'日' HH:mm", localeId, timeZoneId),
      lognDate_("yy/MM/dd", localeId, timeZoneId),
      shortDate_("MM/dd", localeId, timeZoneId),
      chineseShortDate_("M'月'd'日'", localeId, timeZoneId),
      chineseWeekDay_("MM'月'dd'日（'EEEE'）'", "zh_CN", timeZoneId),
      time_("HH:mm", localeId, timeZoneId),
      birthday_("yyyy-MM-dd", localeId, timeZoneId) {}

DateFormatters::~DateFormatters() = default;

const DateFormatters& DateFormatters::shared() {
  static const DateFormatters* formatters = new DateFormatters();
  return *formatters;
}

bool DateFormatters::isSameDay(Clock::TimePoint a, Clock::TimePoint b) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      timeZoneId_.empty() ? icu::Calendar::createInstance(status)
                          : icu::Calendar::createInstance(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneId_)),
                                                          status));
  if (U_FAILURE(status) || !calendar) return false;
  auto dayOf = [&](Clock::TimePoint time) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    calendar->setTime(static_cast<UDate>(ms), status);
    return Day{calendar->get(UCAL_YEAR, status), calendar->get(UCAL_MONTH, status), calendar->get(UCAL_DATE, status)};
  };
  const Day first = dayOf(a);
  const Day second = dayOf(b);
  return U_SUCCESS(status) && first == second;
}

}  // namespace qkl
