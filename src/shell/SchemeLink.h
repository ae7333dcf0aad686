#ifndef QKL_SHELL_SCHEMELINK_H_
#define QKL_SHELL_SCHEMELINK_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qkl {

// A link as the navigator reads it: scheme, host and query dictionary. The query is split at "&"
// and each entry at "="; an entry without "=" or with an empty value holds an empty value; an
// entry with more than one "=" is dropped, as is one whose key or value is not valid percent-
// encoded UTF-8; a later entry replaces an earlier one of the same key.
// Thread-safe (no state).
struct SchemeLink {
  std::string scheme;  // lower case
  std::string host;    // as written
  std::map<std::string, std::string> query;

  // None when the text has no scheme ("name:" of letters, digits, "+", "-", "." after a letter).
  static std::optional<SchemeLink> parse(std::string_view url);

  // The Boolean reading of a query value: "1", "true", "yes" (any case) or a non-zero number.
  static bool boolValue(std::string_view value);
};

// `url` with "key=value" appended to its query (before any fragment), both escaped.
std::string appendingQueryEntry(std::string_view url, std::string_view key, std::string_view value);

}  // namespace qkl

#endif  // QKL_SHELL_SCHEMELINK_H_
