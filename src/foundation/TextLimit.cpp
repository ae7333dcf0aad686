/*
 * Turns edits given as UTF-16 ranges into cuts of UTF-8 bytes, and checks or trims them against a
 * limit. byteRange() does the translation, and its empty result marks a range past the end.
 * changeFitsUtf16Limit() builds the whole changed text and measures it, while fittingReplacement()
 * measures only what stays and cuts the new part to the room left.
 */
#include "foundation/TextLimit.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "foundation/GraphemeIterator.h"
#include "foundation/Utf16.h"

namespace qkl {
namespace {

struct Range {
  size_t begin = 0;  // byte offsets
  size_t end = 0;
};

std::optional<Range> byteRange(std::string_view text, size_t location, size_t length) {
  const size_t total = utf16Length(text);
  // Subtracting after the first test keeps a huge length from wrapping a sum: with 5 units,
  // location 3 and length 2 pass, length 3 does not.
  if (location > total || length > total - location) return std::nullopt;
  return Range{utf8OffsetForUtf16(text, location), utf8OffsetForUtf16(text, location + length)};
}

}  // namespace

bool exceedsUtf16Limit(std::string_view text, int64_t maxLength) {
  return maxLength > 0 && utf16Length(text) > static_cast<uint64_t>(maxLength);
}

std::optional<std::string> replacingUtf16Range(std::string_view text, size_t location, size_t length,
                                               std::string_view replacement) {
  const std::optional<Range> range = byteRange(text, location, length);
  if (!range) return std::nullopt;
  std::string result;
  result.reserve(text.size() - (range->end - range->begin) + replacement.size());
  result.append(text.substr(0, range->begin)).append(replacement).append(text.substr(range->end));
  return result;
}

bool changeFitsUtf16Limit(std::string_view text, size_t location, size_t length, std::string_view replacement,
                          int64_t maxLength) {
  const std::optional<std::string> changed = replacingUtf16Range(text, location, length, replacement);
  return changed && !exceedsUtf16Limit(*changed, maxLength);
}

std::string fittingReplacement(std::string_view text, size_t location, size_t length, std::string_view replacement,
                               int64_t maxLength) {
  const std::optional<Range> range = byteRange(text, location, length);
  if (!range) return {};
  if (maxLength <= 0) return std::string(replacement);
  const size_t kept = utf16Length(text.substr(0, range->begin)) + utf16Length(text.substr(range->end));
  const auto limit = static_cast<uint64_t>(maxLength);
  // For "hello", location 1, length 2 and a limit of 5, 3 units stay and 2 are free. Without this
  // test a kept part beyond the limit would wrap the unsigned subtraction below.
  if (kept >= limit) return {};
  return cutToUtf16Limit(replacement, static_cast<size_t>(limit - kept));
}

std::string deletingLastCharacter(std::string_view text) {
  if (text.empty()) return {};
  const icu::UnicodeString wide =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // Fallback when there is no break iterator: drop the last code unit, or both halves of a
  // surrogate pair.
  int32_t start = wide.length() - 1;
  if (start > 0 && U16_IS_TRAIL(wide.charAt(start)) && U16_IS_LEAD(wide.charAt(start - 1))) --start;
  if (icu::BreakIterator* it = threadCharacterIterator()) {
    it->setText(wide);
    // last() moves to the end of the text, so previous() gives the start of the final cluster.
    it->last();
    const int32_t previous = it->previous();
    if (previous != icu::BreakIterator::DONE) start = previous;
  }
  return std::string(text.substr(0, utf8OffsetForUtf16(text, static_cast<size_t>(start))));
}

}  // namespace qkl
