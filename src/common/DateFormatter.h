#ifndef QKL_COMMON_DATEFORMATTER_H_
#define QKL_COMMON_DATEFORMATTER_H_

#include <memory>
#include <mutex>
#include <string>

#include "foundation/Clock.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace qkl {

// One date pattern ("M'月'd'日' HH:mm", ICU pattern syntax) in one locale and time zone. Never
// changed after construction.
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
  mutable std::mutex mutex_;
  std::unique_ptr<icu::SimpleDateFormat> format_;  // guarded by mutex_
};

}  // namespace qkl

#endif  // QKL_COMMON_DATEFORMATTER_H_
