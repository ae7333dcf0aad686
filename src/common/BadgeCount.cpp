#include "common/BadgeCount.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace qkl {
namespace {

// The leading decimal integer of the text (spaces and a sign allowed), 0 when there is none;
// clamped to the 64-bit range.
int64_t integerValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
      return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

BadgeUpdate badgeUpdateForCount(const VQCount& count) {
  switch (count.type()) {
    case 1:
      return BadgeUpdate{!count.value().has_value(), "0"};
    case 2: {
      const int64_t n = integerValue(count.value().value_or(""));
      return BadgeUpdate{std::nullopt, n < 100 ? std::to_string(n) : "99+"};
    }
    case 3:
      if (count.value() && !count.value()->empty()) return BadgeUpdate{std::nullopt, *count.value()};
      return BadgeUpdate{true, "0"};
    default:
      return BadgeUpdate{true, "0"};
  }
}

BadgeUpdate sessionBadgeUpdateForCount(const VQCount* count) {
  switch (count ? count->type() : 0) {
    case 0:
      return BadgeUpdate{true, "0"};
    case 1:
      return BadgeUpdate{!count->value().has_value(), "0"};
    case 2: {
      const int64_t n = integerValue(count->value().value_or(""));
      if (n <= 0) return BadgeUpdate{std::nullopt, "0"};
      return BadgeUpdate{std::nullopt, n < 100 ? std::to_string(n) : "99+"};
    }
    case 3:
      if (count->value() && !count->value()->empty()) return BadgeUpdate{std::nullopt, *count->value()};
      return BadgeUpdate{};
    default:
      return BadgeUpdate{};
  }
}

}  // namespace qkl
