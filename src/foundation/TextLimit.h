#ifndef QKL_FOUNDATION_TEXTLIMIT_H_
#define QKL_FOUNDATION_TEXTLIMIT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qkl {

// Length limits on text that the user types, in UTF-16 code units as the screens and the server
// count text. Whatever a limit takes or leaves, it never splits a character the user sees: an
// emoji with its modifiers or joiners, a flag, a letter with its combining marks, a surrogate
// pair. (cutToUtf16Limit() in foundation/Utf16.h cuts a whole text to a limit.)
// A limit of 0 or less is no limit. Texts are UTF-8. Stateless; thread-safe.

// True when `text` is longer than `maxLength` units.
bool exceedsUtf16Limit(std::string_view text, int64_t maxLength);

// `text` with its UTF-16 range [location, location + length) replaced by `replacement`; none
// when the range reaches past the end. Range ends inside a surrogate pair round down to the
// start of its character.
std::optional<std::string> replacingUtf16Range(std::string_view text, size_t location, size_t length,
                                               std::string_view replacement);

// Whether a change is allowed where it is taken whole or not at all (a paste that would pass
// the limit inserts nothing): true when the changed text stays within `maxLength`. A range past
// the end is refused.
bool changeFitsUtf16Limit(std::string_view text, size_t location, size_t length, std::string_view replacement,
                          int64_t maxLength);

// Where a field takes as much of a change as fits: the leading whole characters of `replacement`
// that fit the room the limit leaves once the range is replaced; empty when none fits or the
// range reaches past the end.
std::string fittingReplacement(std::string_view text, size_t location, size_t length, std::string_view replacement,
                               int64_t maxLength);

// `text` without its last character (a whole grapheme cluster); empty stays empty.
std::string deletingLastCharacter(std::string_view text);

}  // namespace qkl

#endif  // QKL_FOUNDATION_TEXTLIMIT_H_
