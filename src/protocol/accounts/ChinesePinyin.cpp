/*
 * Turns Chinese text into Latin letters in two ways: whole strings go through an ICU
 * transliterator kept per thread, while single UTF-16 units are looked up in a table.
 */
#include "protocol/accounts/ChinesePinyin.h"

#include <cstddef>
#include <memory>

#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace qkl {

namespace detail {
extern const std::size_t kPinyinFirstLetterCount;
extern const char kPinyinFirstLetters[];
}  // namespace detail

namespace {

// ICU transliterators are not safe to share between threads, and building one is costly.
icu::Transliterator* threadTransliterator() {
  // The initializer runs once per thread, so a failed creation is remembered as null and not tried
  // again on that thread.
  thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return transliterator.get();
}

}  // namespace

std::string convertChineseToPinyin(std::string_view text) {
  icu::Transliterator* transliterator = threadTransliterator();
  // Without a transliterator the text comes back unchanged, so callers still get something to show
  // or sort by.
  if (transliterator == nullptr) return std::string(text);
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  transliterator->transliterate(unicode);
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

char pinyinFirstLetter(char16_t unit) {
  constexpr char16_t kFirst = 0x4E00;
  // The range check guards the table index: U+4E01 reads entry 1.
  if (unit < kFirst || static_cast<std::size_t>(unit - kFirst) >= detail::kPinyinFirstLetterCount) return '#';
  return detail::kPinyinFirstLetters[unit - kFirst];
}

}  // namespace qkl
