/*
 * Cuts URLs into parts by plain text search and rebuilds them with more query arguments.
 * splitUrl() is the base of both query functions, while urlHost() relies on urlScheme() to refuse
 * text without a valid scheme. Nothing is decoded here: decoding and escaping are left to the
 * URLParameters functions.
 */
#include "common/PathParameters.h"

#include <cctype>

#include "common/URLParameters.h"

namespace qkl {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values, so bytes above 127 must pass through unsigned
  // char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

UrlParts splitUrl(std::string_view url) {
  UrlParts parts;
  // The fragment is cut off first, because a "?" after the "#" belongs to the fragment and must
  // not start a query.
  const size_t hash = url.find('#');
  if (hash != std::string_view::npos) {
    parts.fragment = std::string(url.substr(hash + 1));
    url = url.substr(0, hash);
  }
  const size_t question = url.find('?');
  if (question != std::string_view::npos) {
    parts.query = std::string(url.substr(question + 1));
    url = url.substr(0, question);
  }
  parts.base = std::string(url);
  return parts;
}

std::string urlScheme(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  return lowered(url.substr(0, colon));
}

std::string urlHost(std::string_view url) {
  const size_t marker = url.find("://");
  if (marker == std::string_view::npos || urlScheme(url).empty()) return {};
  std::string_view rest = url.substr(marker + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // Drops a "user:password@" prefix; this must come before the port cut, which would otherwise
  // stop at the colon inside it.
  const size_t at = rest.rfind('@');
  if (at != std::string_view::npos) rest = rest.substr(at + 1);
  if (!rest.empty() && rest.front() != '[') rest = rest.substr(0, rest.find(':'));
  return lowered(rest);
}

std::optional<std::map<std::string, std::vector<std::string>>> queryComponents(std::string_view url) {
  UrlParts parts = splitUrl(url);
  if (!parts.query) return std::nullopt;
  return dictionaryFromQueryComponents(*parts.query);
}

std::string URLByAppendingParameters(std::string_view url, const std::map<std::string, std::string>& parameters) {
  UrlParts parts = splitUrl(url);
  std::string query = parts.query.value_or("");
  for (const auto& [name, value] : parameters) {
    // No "&" goes before the first argument of an empty query. Adding y=2 to "a?x=1#f" gives
    // "a?x=1&y=2#f"; a name already present is kept, so it then appears twice.
    if (!query.empty()) query += '&';
    query += stringByEscapingForURLArgument(name);
    query += '=';
    query += stringByEscapingForURLArgument(value);
  }
  std::string result = parts.base + "?" + query;
  if (parts.fragment) result += "#" + *parts.fragment;
  return result;
}

std::string URLByAppendingParameterName(std::string_view url, const std::string& name, const std::string& value) {
  return URLByAppendingParameters(url, {{name, value}});
}

}  // namespace qkl
