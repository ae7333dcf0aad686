#include "common/DateFormatter.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>

#include "foundation/Log.h"

namespace qkl {

DateFormatter::DateFormatter(const std::string& pattern, const std::string& localeId, const std::string& timeZoneId) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = localeId.empty() ? icu::Locale::getDefault() : icu::Locale(localeId.c_str());
  format_ = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), locale, status);
  if (U_FAILURE(status)) {
    QKL_LOG_ERROR("date pattern {} refused: {}", pattern, u_errorName(status));
    format_.reset();
    return;
  }
  if (!timeZoneId.empty()) {
    format_->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneId)));
  }
}

DateFormatter::~DateFormatter() = default;

std::string DateFormatter::stringFromDate(Clock::TimePoint date) const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  icu::UnicodeString text;
  {
    std::lock_guard lock(mutex_);
    if (!format_) return {};
    format_->format(static_cast<UDate>(ms), text);
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace qkl
