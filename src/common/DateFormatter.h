#ifndef QKL_COMMON_DATEFORMATTER_H_
#define QKL_COMMON_DATEFORMATTER_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Clock.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
class TimeZone;
U_NAMESPACE_END

namespace qkl {

// One date pattern ("M'月'd'日' HH:mm", ICU pattern syntax) in one locale and time zone. Never
// changed after construction.
// A pattern of numbers, weekday names and literal text only (years, months, days, hours,
// minutes, seconds as digits, the weekday as the locale names it; the client's lists show
// thousands of such dates) is written directly from the zone's offset, in the same digits and
// names ICU writes; any other pattern, a locale whose digits are not 0-9, and dates outside the
// years 1000-9999 go through ICU's formatter.
// Thread-safe: formatting is serialised inside.
class DateFormatter {
 public:
  // An empty `localeId` or `timeZoneId` takes the device's. An unknown time zone reads as GMT
  // (ICU's rule).
  DateFormatter(const std::string& pattern, const std::string& localeId, const std::string& timeZoneId);
  ~DateFormatter();
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;

  std::string stringFromDate(Clock::TimePoint date) const;

 private:
  // One piece of a numeric pattern: a field letter with its width, or literal text (field 0).
  struct Piece {
    char field = 0;
    int width = 0;
    std::string text;
  };

  bool writeNumeric(int64_t ms, std::string& out) const;

  mutable std::mutex mutex_;
  std::unique_ptr<icu::SimpleDateFormat> format_;  // guarded by mutex_
  std::vector<Piece> numeric_;                      // empty: ICU writes every date
  std::unique_ptr<icu::TimeZone> zone_;             // the formatter's zone, for numeric_
  std::vector<std::string> wideWeekdays_;           // EEEE, Sunday first, for numeric_
  std::vector<std::string> shortWeekdays_;          // E to EEE
};

}  // namespace qkl

#endif  // QKL_COMMON_DATEFORMATTER_H_
