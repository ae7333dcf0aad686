#ifndef QKL_ZAVUZUV_QNRECORDTEXT_H_
#define QKL_ZAVUZUV_QNRECORDTEXT_H_

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The text form of the account library's usage and error records: one line of fields joined by
// "|", stamped with the wall time of the service's home time zone ("Asia/Shanghai").
// Pure functions, safe from any thread.
struct QNRecordText {
  using TimePoint = std::chrono::system_clock::time_point;

  // What every record carries besides its own fields.
  struct Context {
    TimePoint now;
    uint64_t accountId = 0;
    std::optional<std::string> ip;  // "(null)" when none
    int64_t networkStatus = 0;
  };

  // Records are sent only while younger than this.
  static constexpr std::chrono::seconds kMaxAge{432000};

  // "yyyy-MM-dd HH:mm:ss" in Asia/Shanghai.
  static std::string formatTime(TimePoint time);
  // The moment a record time stands for, or none when the text is not such a time.
  static std::optional<TimePoint> parseTime(const std::string& text);

  // "<time>|<type>|<account>|<api>|<ip>|<network>|<details>"; `userInfo` none gives "(null)".
  static std::string errorRecord(const Context& context, const std::string& type, const std::string& apiName,
                                 const std::optional<std::map<std::string, std::string>>& userInfo);
  // "<time>|report|<account>|<api>|<ip>|<network>|<code>|<elapsed with six decimals>".
  static std::string apiRecord(const Context& context, const std::string& apiName, int64_t retCode,
                               double consume);

  // A dictionary written the way the platform describes one: "{\n    key = value;\n}", values
  // quoted when they hold anything but letters, digits, '_' and '.'.
  static std::string describe(const std::map<std::string, std::string>& dictionary);

  // The records of `batch` whose time field lies less than kMaxAge before `now`; records whose
  // time cannot be read are left out.
  static std::vector<std::string> youngRecords(const std::vector<std::string>& batch, TimePoint now);
};

#endif  // QKL_ZAVUZUV_QNRECORDTEXT_H_
