/*
 * Reduces an edit to one replaced range by comparing the texts before and after it, then tests the
 * inserted characters, the length and, last, the owner's block.
 */
#include "ui/TextInputRules.h"

namespace qkl {
namespace {

bool allowedBy(KeyboardType type, QChar c) {
  switch (type) {
    case KeyboardType::kNumberPad:
      return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case KeyboardType::kPhonePad:
      return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('*') ||
             c == QLatin1Char('#');
    case KeyboardType::kASCIICapable:
      return c.unicode() >= 0x20 && c.unicode() < 0x7f;
    case KeyboardType::kDefault:
    case KeyboardType::kEmailAddress:
      return true;
  }
  return true;
}

}  // namespace

bool TextInputRules::accepts(const QString& before, const QString& after) const {
  // The changed range: the old text between the common prefix and the common suffix.
  int prefix = 0;
  const int shorter = static_cast<int>(std::min(before.size(), after.size()));
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  int suffix = 0;
  // The bound keeps the suffix off the prefix: "aa" to "aaa" gives prefix 2, suffix 0, length 0
  // and replacement "a"; without it, length would turn negative.
  while (suffix < shorter - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  const int length = static_cast<int>(before.size()) - prefix - suffix;
  const QString replacement = after.mid(prefix, after.size() - prefix - suffix);
  for (QChar c : replacement) {
    if (!allowedBy(keyboardType, c)) return false;
  }
  // Text already over the limit may still shrink or keep its length: with a limit of 5, going from
  // 8 units to 7 passes, from 5 to 6 does not.
  if (maxLength > 0 && after.size() > maxLength && after.size() > before.size()) return false;
  if (shouldChange && !shouldChange(prefix, length, replacement)) return false;
  return true;
}

}  // namespace qkl
