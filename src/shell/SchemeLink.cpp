/*
 * Turns link text into a scheme, a host and a query dictionary, reads query values as Booleans,
 * and appends entries to a link's query. The parser cuts away the scheme, then the fragment, then
 * the query, and looks for the host in what is left. Entries are split while still escaped and
 * decoded afterwards, so an escaped "&" or "=" can stand inside a key or value.
 */
#include "shell/SchemeLink.h"

#include <cctype>
#include <cstdlib>

#include "common/URLParameters.h"

namespace qkl {
namespace {

// Percent escapes only ("+" stays a plus: query values of our links are percent-encoded).
std::optional<std::string> percentDecoded(std::string_view text) {
  // Writing each plus as "%2B" first keeps "a+b" as "a+b" even if the decoder reads a bare plus as
  // a space.
  std::string plusEscaped;
  plusEscaped.reserve(text.size());
  for (char c : text) {
    if (c == '+') {
      plusEscaped += "%2B";
    } else {
      plusEscaped += c;
    }
  }
  return stringByDecodingURLFormat(plusEscaped);
}

}  // namespace

std::optional<SchemeLink> SchemeLink::parse(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
  SchemeLink link;
  for (char c : url.substr(0, colon)) {
    auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return std::nullopt;
    link.scheme += static_cast<char>(std::tolower(u));
  }
  std::string_view rest = url.substr(colon + 1);
  // The fragment has to go before the query is looked for, or a "?" behind the "#" would start
  // one.
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  std::string_view query;
  if (size_t question = rest.find('?'); question != std::string_view::npos) {
    query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    size_t end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    // User information ends at the last "@", while a port stays in the host: "//u:p@h:80/x" gives
    // "h:80".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    link.host = std::string(authority);
  }
  size_t start = 0;
  while (!query.empty() && start <= query.size()) {
    size_t amp = query.find('&', start);
    std::string_view entry = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    // One past the size ends the loop. After a trailing "&" the start equals the size, so one
    // more, empty entry is read and skipped.
    start = amp == std::string_view::npos ? query.size() + 1 : amp + 1;
    if (entry.empty()) continue;
    size_t eq = entry.find('=');
    std::string_view key = entry.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1);
    if (eq != std::string_view::npos && value.find('=') != std::string_view::npos) continue;
    auto decodedKey = percentDecoded(key);
    auto decodedValue = percentDecoded(value);
    if (!decodedKey || !decodedValue || decodedKey->empty()) continue;
    link.query[*decodedKey] = *decodedValue;
  }
  return link;
}

bool SchemeLink::boolValue(std::string_view value) {
  std::string lower;
  for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "true" || lower == "yes") return true;
  if (lower.empty()) return false;
  // A leading number is enough: "2abc" reads as 2 and is true, while "abc" leaves `end` at the
  // start and is false.
  char* end = nullptr;
  double number = std::strtod(lower.c_str(), &end);
  return end != lower.c_str() && number != 0;
}

std::string appendingQueryEntry(std::string_view url, std::string_view key, std::string_view value) {
  std::string_view fragment;
  if (size_t hash = url.find('#'); hash != std::string_view::npos) {
    fragment = url.substr(hash);
    url = url.substr(0, hash);
  }
  std::string out(url);
  // "p" gets "?", "p?x=1" gets "&", and "p?" or "p?x=1&" gets no separator.
  if (out.find('?') == std::string::npos) {
    out += '?';
  } else if (out.back() != '?' && out.back() != '&') {
    out += '&';
  }
  out += stringByEscapingForURLArgument(key);
  out += '=';
  out += stringByEscapingForURLArgument(value);
  out += fragment;
  return out;
}

}  // namespace qkl
