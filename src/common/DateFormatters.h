#ifndef QKL_COMMON_DATEFORMATTERS_H_
#define QKL_COMMON_DATEFORMATTERS_H_

#include <memory>
#include <string>

#include "common/DateFormatter.h"
#include "foundation/Clock.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace qkl {

// The seven date formatters of the client's date texts, in one locale and time zone:
//   dateAndTimeFormatter           "M'月'd'日' HH:mm"
//   lognDateFormatter              "yy/MM/dd"
//   shortDateFormatter             "MM/dd"
//   chineseShortDateFormatter      "M'月'd'日'"
//   chineseDateWithWeedDayFormatter "MM'月'dd'日（'EEEE'）'", always in zh_CN (03月05日（星期四）)
//   timeFormatter                  "HH:mm"
//   birthdayFormatter              "yyyy-MM-dd"
// shared() is the device's set, made once for the process; tests make their own with a fixed
// locale and time zone.
// Thread-safe.
class DateFormatters {
 public:
  // Empty ids take the device's locale and time zone.
  explicit DateFormatters(const std::string& localeId = "", const std::string& timeZoneId = "");
  ~DateFormatters();
  DateFormatters(const DateFormatters&) = delete;
  DateFormatters& operator=(const DateFormatters&) = delete;

  static const DateFormatters& shared();

  const DateFormatter& dateAndTimeFormatter() const { return dateAndTime_; }
  const DateFormatter& lognDateFormatter() const { return lognDate_; }
  const DateFormatter& shortDateFormatter() const { return shortDate_; }
  const DateFormatter& chineseShortDateFormatter() const { return chineseShortDate_; }
  const DateFormatter& chineseDateWithWeedDayFormatter() const { return chineseWeekDay_; }
  const DateFormatter& timeFormatter() const { return time_; }
  const DateFormatter& birthdayFormatter() const { return birthday_; }

  // Whether both dates fall on the same calendar day (year, month, day) in this time zone.
  bool isSameDay(Clock::TimePoint a, Clock::TimePoint b) const;

 private:
  const std::string timeZoneId_;
  DateFormatter dateAndTime_;
  DateFormatter lognDate_;
  DateFormatter shortDate_;
  DateFormatter chineseShortDate_;
  DateFormatter chineseWeekDay_;
  DateFormatter time_;
  DateFormatter birthday_;
};

}  // namespace qkl

#endif  // QKL_COMMON_DATEFORMATTERS_H_
