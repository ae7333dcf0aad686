#include "common/DateFormatter.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numsys.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "foundation/Log.h"

namespace qkl {
namespace {

// The pieces of `pattern` when it holds only numeric fields, weekday names (E to EEEE) and
// literal text, else nothing. Quoting follows ICU: text between single quotes is literal, '' is
// a quote; letters outside quotes are fields; anything else is literal.
template <typename Piece>
bool parseNumericPattern(const std::string& pattern, std::vector<Piece>& pieces) {
  auto literal = [&pieces](const std::string& text) {
    if (pieces.empty() || pieces.back().field != 0) pieces.push_back(Piece{});
    pieces.back().text += text;
  };
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        literal("'");
        i += 2;
        continue;
      }
      const size_t end = pattern.find('\'', i + 1);
      if (end == std::string::npos) return false;
      literal(pattern.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      size_t run = i;
      while (run < pattern.size() && pattern[run] == c) ++run;
      const int width = static_cast<int>(run - i);
      const bool written = (c == 'y' && width <= 4) || (c == 'E' && width <= 4) ||
                           ((c == 'M' || c == 'd' || c == 'H' || c == 'm' || c == 's') && width <= 2);
      if (!written) return false;
      pieces.push_back(Piece{c, width, {}});
      i = run;
      continue;
    }
    literal(std::string(1, c));
    ++i;
  }
  return true;
}

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
void civilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

void appendNumber(std::string& out, int value, int width) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int pad = n; pad < width; ++pad) out += '0';
  while (n > 0) out += digits[--n];
}

}  // namespace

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
  // Numbers are written here only where ICU would write ASCII digits with a Gregorian calendar.
  UErrorCode systemStatus = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberingSystem> numbers(icu::NumberingSystem::createInstance(locale, systemStatus));
  const bool latinDigits = U_SUCCESS(systemStatus) && numbers && std::strcmp(numbers->getName(), "latn") == 0 &&
                           std::strcmp(format_->getCalendar()->getType(), "gregorian") == 0;
  if (latinDigits && parseNumericPattern(pattern, numeric_)) {
    zone_.reset(format_->getTimeZone().clone());
    // The locale's weekday names as ICU writes them in a date: EEEE the wide ones, E to EEE the
    // abbreviated ones; Sunday first.
    const icu::DateFormatSymbols* symbols = format_->getDateFormatSymbols();
    for (const auto& [names, width] : {std::pair{&wideWeekdays_, icu::DateFormatSymbols::WIDE},
                                       std::pair{&shortWeekdays_, icu::DateFormatSymbols::ABBREVIATED}}) {
      int32_t count = 0;
      const icu::UnicodeString* days = symbols ? symbols->getWeekdays(count, icu::DateFormatSymbols::FORMAT, width) : nullptr;
      // ICU's array starts at index 1 (UCAL_SUNDAY).
      for (int32_t i = 1; days && i < count && i <= 7; ++i) {
        std::string name;
        days[i].toUTF8String(name);
        names->push_back(std::move(name));
      }
    }
    if (wideWeekdays_.size() != 7 || shortWeekdays_.size() != 7) numeric_.clear();
  } else {
    numeric_.clear();
  }
}

DateFormatter::~DateFormatter() = default;

bool DateFormatter::writeNumeric(int64_t ms, std::string& out) const {
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone_->getOffset(static_cast<UDate>(ms), false, raw, dst, status);
  if (U_FAILURE(status)) return false;
  const int64_t local = ms + raw + dst;
  const int64_t dayMs = 86400000;
  int64_t days = local / dayMs;
  int64_t inDay = local % dayMs;
  if (inDay < 0) {
    inDay += dayMs;
    --days;
  }
  int year = 0, month = 0, day = 0;
  civilFromDays(days, year, month, day);
  if (year < 1000 || year > 9999) return false;
  const int seconds = static_cast<int>(inDay / 1000);
  for (const Piece& piece : numeric_) {
    switch (piece.field) {
      case 0: out += piece.text; break;
      case 'y': appendNumber(out, piece.width == 2 ? year % 100 : year, piece.width); break;
      case 'M': appendNumber(out, month, piece.width); break;
      case 'd': appendNumber(out, day, piece.width); break;
      case 'H': appendNumber(out, seconds / 3600, piece.width); break;
      case 'm': appendNumber(out, seconds / 60 % 60, piece.width); break;
      case 's': appendNumber(out, seconds % 60, piece.width); break;
      case 'E': {
        // 1970-01-01 was a Thursday; Sunday is 0.
        const auto weekday = static_cast<size_t>(((days % 7) + 7 + 4) % 7);
        out += piece.width == 4 ? wideWeekdays_[weekday] : shortWeekdays_[weekday];
        break;
      }
    }
  }
  return true;
}

std::string DateFormatter::stringFromDate(Clock::TimePoint date) const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  std::string out;
  icu::UnicodeString text;
  {
    std::lock_guard lock(mutex_);
    if (!format_) return {};
    if (!numeric_.empty()) {
      out.reserve(24);
      if (writeNumeric(ms, out)) return out;
      out.clear();
    }
    format_->format(static_cast<UDate>(ms), text);
  }
  text.toUTF8String(out);
  return out;
}

}  // namespace qkl
