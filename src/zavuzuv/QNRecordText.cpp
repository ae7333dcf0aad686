/*
 * Builds record lines and reads their time field back. The two record builders start each line
 * with formatTime(), and youngRecords() later cuts the text before the first "|" and gives it to
 * parseTime(), so both directions must share one pattern and time zone. makeFormatter() is the
 * single place that sets them.
 */
#include "zavuzuv/QNRecordText.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <fmt/format.h>

#include <cctype>
#include <memory>

namespace {

// A new formatter is made for each call because ICU's date formats must not be shared between
// threads without locking.
std::unique_ptr<icu::SimpleDateFormat> makeFormatter() {
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("yyyy-MM-dd HH:mm:ss"),
                                                           icu::Locale::getRoot(), status);
  if (U_FAILURE(status)) return nullptr;
  formatter->adoptTimeZone(icu::TimeZone::createTimeZone("Asia/Shanghai"));
  // A lenient parser would roll 2024-02-30 over to March 1; a strict one rejects it.
  formatter->setLenient(false);
  return formatter;
}

// An empty value is not plain, so it is written as a pair of quotes and stays visible. The loop
// takes unsigned char because isalnum is undefined for negative values.
bool plainValue(const std::string& value) {
  if (value.empty()) return false;
  for (unsigned char c : value) {
    if (!(std::isalnum(c) || c == '_' || c == '.')) return false;
  }
  return true;
}

std::string quoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string QNRecordText::formatTime(TimePoint time) {
  auto formatter = makeFormatter();
  if (formatter == nullptr) return {};
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  icu::UnicodeString text;
  formatter->format(static_cast<UDate>(ms), text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

std::optional<QNRecordText::TimePoint> QNRecordText::parseTime(const std::string& text) {
  auto formatter = makeFormatter();
  if (formatter == nullptr) return std::nullopt;
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  icu::ParsePosition position(0);
  UDate date = formatter->parse(unicode, position);
  // ICU is content with a matching prefix, so the end position is checked too: "2024-01-02
  // 03:04:05x" stops at 19 of 20 characters and gives none.
  if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length()) return std::nullopt;
  return TimePoint(std::chrono::milliseconds(static_cast<int64_t>(date)));
}

// An empty `userInfo` is written as "(null)", just like a missing one.
std::string QNRecordText::errorRecord(const Context& context, const std::string& type, const std::string& apiName,
                                      const std::optional<std::map<std::string, std::string>>& userInfo) {
  return fmt::format("{}|{}|{}|{}|{}|{}|{}", formatTime(context.now), type, context.accountId, apiName,
                     context.ip.value_or("(null)"), context.networkStatus,
                     userInfo && !userInfo->empty() ? describe(*userInfo) : "(null)");
}

std::string QNRecordText::apiRecord(const Context& context, const std::string& apiName, int64_t retCode,
                                    double consume) {
  return fmt::format("{}|report|{}|{}|{}|{}|{}|{:.6f}", formatTime(context.now), context.accountId, apiName,
                     context.ip.value_or("(null)"), context.networkStatus, retCode, consume);
}

std::string QNRecordText::describe(const std::map<std::string, std::string>& dictionary) {
  std::string out = "{\n";
  for (const auto& [key, value] : dictionary) {
    // The map is sorted by key, so equal dictionaries give equal text. For example, code 12
    // becomes code = 12; while msg with the value a b becomes msg = "a b";.
    out += "    " + (plainValue(key) ? key : quoted(key)) + " = " + (plainValue(value) ? value : quoted(value)) + ";\n";
  }
  return out + "}";
}

std::vector<std::string> QNRecordText::youngRecords(const std::vector<std::string>& batch, TimePoint now) {
  std::vector<std::string> young;
  for (const std::string& record : batch) {
    std::optional<TimePoint> made = parseTime(record.substr(0, record.find('|')));
    // A record exactly 432000 seconds old is left out, while one stamped later than `now` has a
    // negative age and is kept.
    if (made && now - *made < kMaxAge) young.push_back(record);
  }
  return young;
}
