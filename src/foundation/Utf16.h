#ifndef QKL_FOUNDATION_UTF16_H_
#define QKL_FOUNDATION_UTF16_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qkl {

// The client keeps text as UTF-8, but lengths, limits and link ranges that the server and the
// screens exchange count UTF-16 code units. These helpers translate between the two.
// Ill-formed UTF-8 counts as one U+FFFD per bad sequence, as ICU reads it.
// Thread-safe.

// Whether `text` is well-formed UTF-8: whole, shortest-form sequences, no surrogates, nothing
// above U+10FFFF.
bool isValidUtf8(std::string_view text);

// Number of UTF-16 code units of `text` (a character outside the BMP counts 2).
size_t utf16Length(std::string_view text);

// Byte offset in `text` of UTF-16 offset `offset`. An offset inside a surrogate pair rounds down
// to the start of its character; an offset past the end gives text.size().
size_t utf8OffsetForUtf16(std::string_view text, size_t offset);

// UTF-16 offset of byte offset `offset`. A byte offset inside a multi-byte character rounds
// down to the start of that character; one past the end gives utf16Length(text).
size_t utf16OffsetForUtf8(std::string_view text, size_t offset);

// The longest prefix of `text` of at most `limit` UTF-16 units that ends on a grapheme-cluster
// boundary, so an emoji, a flag or a letter with its combining marks is never split. Returns
// `text` unchanged when it is already within the limit.
std::string cutToUtf16Limit(std::string_view text, size_t limit);

// The part of `text` at UTF-16 range [location, location + length), or none when the range
// reaches past the end. Ends inside a surrogate pair round down to the character's start.
std::optional<std::string> substringUtf16(std::string_view text, size_t location, size_t length);

}  // namespace qkl

#endif  // QKL_FOUNDATION_UTF16_H_
