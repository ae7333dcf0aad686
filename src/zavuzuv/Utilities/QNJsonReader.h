#ifndef QKL_ZAVUZUV_UTILITIES_QNJSONREADER_H_
#define QKL_ZAVUZUV_UTILITIES_QNJSONREADER_H_

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Typed reads of JSON that came from outside: account-service replies and their bodies, and the
// items the library stored earlier. A member that is missing or of the wrong kind reads as none;
// nothing here throws, whatever the input. Numbers become integers only when they are finite and
// in the integer's range (a fraction is cut toward zero); the decimal text of an integer counts as
// that integer, as the service writes some ids as text.
// Pure functions, safe from any thread.
struct QNJsonReader {
  using json = nlohmann::json;

  // The member `key` of `object`; nullptr when `object` is not an object or has no such member.
  static const json* member(const json& object, std::string_view key);
  // The member `key` when it is an object; nullptr otherwise.
  static const json* objectMember(const json& object, std::string_view key);

  static std::optional<std::string> string(const json& object, std::string_view key);
  static std::optional<int64_t> integer(const json& value);
  static std::optional<int64_t> integer(const json& object, std::string_view key);
  static std::optional<uint64_t> unsignedInteger(const json& value);
  static std::optional<uint64_t> unsignedInteger(const json& object, std::string_view key);
  // A finite number (integers included).
  static std::optional<double> number(const json& object, std::string_view key);
};

#endif  // QKL_ZAVUZUV_UTILITIES_QNJSONREADER_H_
