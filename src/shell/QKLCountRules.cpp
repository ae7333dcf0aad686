/*
 * Turns the text of count records into numbers, dot decisions and short display texts, without
 * keeping state. shows() picks its test by record type and uses integerValue() for numeric ones.
 * shortContent() works alone, measuring in UTF-16 units but cutting UTF-8 bytes.
 */
#include "shell/QKLCountRules.h"

#include <cctype>
#include <limits>
#include <vector>

#include "foundation/Utf16.h"

namespace QKLCountRules {

int64_t integerValue(const std::optional<std::string>& value) {
  if (!value) return 0;
  const std::string& text = *value;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t result = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    // Tested before multiplying, since signed overflow is undefined. At 922337203685477580 a
    // further 7 still fits, while an 8 clamps.
    if (result > (std::numeric_limits<int64_t>::max() - digit) / 10) {
      return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    result = result * 10 + digit;
  }
  return negative ? -result : result;
}

bool shows(const VQCount& count) {
  switch (count.type()) {
    case 1:
      // An empty string counts here, unlike for type 3.
      return count.value().has_value();
    case 2:
      return integerValue(count.value()) >= 1;
    case 3:
      return count.value() && !count.value()->empty();
    default:
      return false;
  }
}

std::string shortContent(const std::string& content) {
  static const std::string kBullet = "\n\xE2\x80\xA2 ";   // line break, "•", blank
  static const std::string kColon = "\xEF\xBC\x9A";       // "："
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t at = content.find(kBullet, start);
    pieces.push_back(content.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + kBullet.size();
  }
  // No bullet was found. 19 units stay whole; 20 become 18 and the dots.
  if (pieces.size() < 2) {
    const std::string& single = pieces.front();
    if (qkl::utf16Length(single) <= 19) return single;
    return single.substr(0, qkl::utf8OffsetForUtf16(single, 18)) + "...";
  }
  // "Title：more\n• item" splits into two pieces, and the first is cut to "Title".
  const std::string& first = pieces.front();
  const size_t colon = first.find(kColon);
  return colon == std::string::npos ? first : first.substr(0, colon);
}

}  // namespace QKLCountRules
