/*
 * Judges typed account text and turns Chinese names into Latin letters. The password and
 * custom-name checks share one length-and-alphabet helper, and phone detection slides the
 * whole-number check along the text. The Chinese tests and the transliteration first convert UTF-8
 * to ICU's UTF-16 string.
 */
#include "account/Utils.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

#include "account/Password.h"
#include "foundation/Utf16.h"

namespace qkl {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isAlnumOfLength(std::string_view text, size_t least, size_t most) {
  return text.size() >= least && text.size() <= most && validatePassword(text);
}

bool isChineseUnit(char16_t unit) { return unit > 0x4E00 && unit < 0x9FFF; }

icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Building a transliterator compiles its rules, so each thread keeps one. Null when ICU lacks the
// Han data; the text then passes through unchanged.
icu::Transliterator* pinyinTransliterator() {
  // The lambda runs once per thread, and its result stays either way: after a failed creation the
  // thread keeps null and does not try again.
  thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    // The steps run in order: Han becomes accented Latin (wáng), NFD splits each accent from its
    // letter, the marks are removed, and NFC recomposes what is left (wang).
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        "Han-Latin; NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) t.reset();
    return t;
  }();
  return transliterator.get();
}

}  // namespace

bool Utils::isValidatePwd(std::string_view text) { return isAlnumOfLength(text, 6, 16); }

bool Utils::isValidateCustomName(std::string_view text) {
  return !text.empty() && !containChineseCharacter(text) && isAlnumOfLength(text, 6, 30);
}

bool Utils::isValidateNickName(std::string_view text) {
  // UTF-16 units are counted, not visible characters: a single emoji outside the basic plane
  // counts 2 and already meets the minimum.
  const size_t length = utf16Length(text);
  if (length < 2) return false;
  if (text.find_first_of("#$%^&*`~.") != std::string_view::npos) return false;
  return length <= 10;
}

bool Utils::isValidateMobilePhone(std::string_view text) {
  // The length test comes first, so text[0] is not read from an empty view.
  if (text.size() != 11 || text[0] != '1') return false;
  for (const char c : text) {
    if (!isAsciiDigit(c)) return false;
  }
  return true;
}

std::optional<std::string> Utils::detectMobilePhone(std::string_view text) {
  // The sum stays on the left because size() is unsigned: size() - 11 would wrap to a huge value
  // for a shorter text. For "x1" and ten more digits, i = 0 fails on the "x" and i = 1 matches.
  for (size_t i = 0; i + 11 <= text.size(); ++i) {
    if (isValidateMobilePhone(text.substr(i, 11))) return std::string(text.substr(i, 11));
  }
  return std::nullopt;
}

bool Utils::containChineseCharacter(std::string_view text) {
  const icu::UnicodeString units = fromUtf8(text);
  // Surrogate halves start at U+D800, above the range, so ideographs outside the basic plane do
  // not count as Chinese here.
  for (int32_t i = 0; i < units.length(); ++i) {
    if (isChineseUnit(units.charAt(i))) return true;
  }
  return false;
}

bool Utils::isChineseString(std::string_view text) {
  const icu::UnicodeString units = fromUtf8(text);
  for (int32_t i = 0; i < units.length(); ++i) {
    if (!isChineseUnit(units.charAt(i))) return false;
  }
  return true;
}

std::string Utils::convertChineseToPinyin(std::string_view text) {
  icu::UnicodeString converted = fromUtf8(text);
  if (icu::Transliterator* transliterator = pinyinTransliterator()) transliterator->transliterate(converted);
  std::string result;
  converted.toUTF8String(result);
  return result;
}

}  // namespace qkl
