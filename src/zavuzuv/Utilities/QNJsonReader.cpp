/*
 * Turns loosely typed JSON values into C++ values or none. Keyed reads go through one lookup that
 * tolerates non-objects, and the keyed integer reads then hand the found value to their
 * single-value overloads. Those branch on how the JSON library stored the value (unsigned, signed,
 * floating or text) and check the range before a cast could wrap or overflow.
 */
#include "zavuzuv/Utilities/QNJsonReader.h"

#include <charconv>
#include <cmath>

namespace {

using json = nlohmann::json;

// 2^63 and 2^64 as doubles: the first values out of range of int64_t and uint64_t.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

template <class T>
std::optional<T> integerOfText(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be one number: "42" gives 42, while "42 ", "+42" and "4.2" give none, as
  // does a value too large for T. With an unsigned T, "-1" fails as well.
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

const json* QNJsonReader::member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const json* QNJsonReader::objectMember(const json& object, std::string_view key) {
  const json* value = member(object, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

std::optional<std::string> QNJsonReader::string(const json& object, std::string_view key) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<int64_t> QNJsonReader::integer(const json& value) {
  // Must come before the is_number_integer test, which is true for unsigned values too; there a
  // value above INT64_MAX would wrap to a negative one.
  if (value.is_number_unsigned()) {
    uint64_t n = value.get<uint64_t>();
    if (n > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(n);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    double n = value.get<double>();
    // INT64_MAX has no exact double and would round up to 2^63, so the upper bound is excluded
    // while -2^63 is allowed. Casting a double outside this range is undefined behaviour.
    if (!std::isfinite(n) || n < -kTwoTo63 || n >= kTwoTo63) return std::nullopt;
    return static_cast<int64_t>(n);
  }
  if (value.is_string()) return integerOfText<int64_t>(value.get<std::string>());
  return std::nullopt;
}

std::optional<int64_t> QNJsonReader::integer(const json& object, std::string_view key) {
  const json* value = member(object, key);
  return value != nullptr ? integer(*value) : std::nullopt;
}

std::optional<uint64_t> QNJsonReader::unsignedInteger(const json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer()) {
    int64_t n = value.get<int64_t>();
    if (n < 0) return std::nullopt;
    return static_cast<uint64_t>(n);
  }
  if (value.is_number_float()) {
    double n = value.get<double>();
    // Negative fractions are refused rather than cut to zero: -0.5 gives none, 0.5 gives 0.
    if (!std::isfinite(n) || n < 0 || n >= kTwoTo64) return std::nullopt;
    return static_cast<uint64_t>(n);
  }
  if (value.is_string()) return integerOfText<uint64_t>(value.get<std::string>());
  return std::nullopt;
}

std::optional<uint64_t> QNJsonReader::unsignedInteger(const json& object, std::string_view key) {
  const json* value = member(object, key);
  return value != nullptr ? unsignedInteger(*value) : std::nullopt;
}

std::optional<double> QNJsonReader::number(const json& object, std::string_view key) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  double n = value->get<double>();
  if (!std::isfinite(n)) return std::nullopt;
  return n;
}
