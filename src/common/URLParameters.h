#ifndef QKL_COMMON_URLPARAMETERS_H_
#define QKL_COMMON_URLPARAMETERS_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Escaping of URL arguments, form encoding and query parsing, for the links the screens build
// and read. Texts are UTF-8; escapes are "%XX" of UTF-8 bytes with upper-case digits.
// Thread-safe (no state).

namespace qkl {

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") escaped, so that the
// result can stand as one query name or value: "&", "=", "+", "/", "?", ":" and "#" are escaped.
std::string stringByEscapingForURLArgument(std::string_view text);

// "+" read as a space, then the escapes removed. None when an escape is malformed ("%" not
// followed by two hexadecimal digits) or the result is not UTF-8.
std::optional<std::string> stringByDecodingURLFormat(std::string_view text);

// Spaces written as "+", then the characters that may not stand in a URL escaped (controls,
// '"', "%", "<", ">", "\\", "^", "`", "{", "|", "}" and every non-ASCII byte).
std::string stringByEncodingURLFormat(std::string_view text);

// The text read as a query: each decoded name with the list of its decoded values, repeated
// names keeping all their values in order. A part without "=" is skipped; a value holding a
// further "=" keeps only the text before it. A part whose name or value does not decode is
// skipped.
std::map<std::string, std::vector<std::string>> dictionaryFromQueryComponents(std::string_view query);

}  // namespace qkl

#endif  // QKL_COMMON_URLPARAMETERS_H_
