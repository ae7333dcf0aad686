/*
 * Converts positions between UTF-8 bytes and UTF-16 units by walking the text from its start, so a
 * lookup takes time linear in the text. forEachCodePoint() is the shared walk; the length and
 * offset functions differ in what they add up and when they stop. Cutting to a limit finds the
 * cluster boundary in a UTF-16 copy, then maps it back to a byte offset. isValidUtf8() decodes by
 * hand, since the shared walk lets ill-formed bytes through.
 */
#include "foundation/Utf16.h"

#include <cstdint>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "foundation/GraphemeIterator.h"

namespace qkl {
namespace {

// Walks `text` one code point at a time and calls `step(byteStart, byteEnd, units)` for each;
// stops early when `step` returns false.
template <typename Step>
void forEachCodePoint(std::string_view text, Step step) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    const size_t units = (c > 0xFFFF) ? 2 : 1;  // ill-formed input (c < 0) reads as one U+FFFD
    if (!step(static_cast<size_t>(start), static_cast<size_t>(i), units)) return;
  }
}

}  // namespace

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  forEachCodePoint(text, [&](size_t, size_t, size_t n) {
    units += n;
    return true;
  });
  return units;
}

size_t utf8OffsetForUtf16(std::string_view text, size_t offset) {
  size_t units = 0;
  size_t result = text.size();
  forEachCodePoint(text, [&](size_t start, size_t, size_t n) {
    // In "a", U+1F600, "b", offset 2 falls inside the pair: 1 + 2 > 2, so the result is byte 1.
    // Offset 3 gets past the pair and gives byte 5.
    if (units + n > offset) {
      result = start;
      return false;
    }
    units += n;
    return true;
  });
  return result;
}

size_t utf16OffsetForUtf8(std::string_view text, size_t offset) {
  size_t units = 0;
  forEachCodePoint(text, [&](size_t, size_t end, size_t n) {
    // A code point counts only when it ends by the offset, which makes an offset inside it round
    // down.
    if (end > offset) return false;
    units += n;
    return true;
  });
  return units;
}

std::string cutToUtf16Limit(std::string_view text, size_t limit) {
  const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (static_cast<size_t>(wide.length()) <= limit) return std::string(text);

  int32_t cut = static_cast<int32_t>(limit);
  // ICU moves an offset inside a surrogate pair back before testing it; do so first, or
  // preceding() would step back one cluster too many.
  if (cut > 0 && U16_IS_TRAIL(wide.charAt(cut)) && U16_IS_LEAD(wide.charAt(cut - 1))) --cut;
  if (icu::BreakIterator* it = threadCharacterIterator()) {
    it->setText(wide);
    // For "e" followed by U+0301 and a limit of 1, offset 1 is no boundary and preceding() gives
    // 0, so nothing is kept rather than a bare letter.
    if (!it->isBoundary(cut)) cut = it->preceding(cut);
    if (cut == icu::BreakIterator::DONE) cut = 0;
  }
  return std::string(text.substr(0, utf8OffsetForUtf16(text, static_cast<size_t>(cut))));
}

std::optional<std::string> substringUtf16(std::string_view text, size_t location, size_t length) {
  const size_t total = utf16Length(text);
  if (location > total || length > total - location) return std::nullopt;
  const size_t begin = utf8OffsetForUtf16(text, location);
  const size_t end = utf8OffsetForUtf16(text, location + length);
  return std::string(text.substr(begin, end - begin));
}

bool isValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      min = 0x10000;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so this test keeps the loop below inside the
    // text.
    if (i + extra >= text.size()) return false;
    // Leaves the payload of the lead byte: 5, 4 or 3 bits for 1, 2 or 3 further bytes.
    uint32_t code = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace qkl
