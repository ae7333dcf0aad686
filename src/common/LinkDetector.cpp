#include "common/LinkDetector.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <optional>

#include "foundation/Utf16.h"

namespace qkl {
namespace {

bool isAsciiAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool startsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

// Characters that may continue an address once it has started. Anything else (spaces, CJK
// text and punctuation, quotes, angle brackets) ends it.
bool isUrlChar(char c) {
  if (isAsciiAlnum(c)) return true;
  static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=%";
  return kAllowed.find(c) != std::string_view::npos;
}

bool isHostChar(char c) { return isAsciiAlnum(c) || c == '-' || c == '.'; }

// Top-level domains under which a bare host name ("example.com/a") counts as an address.
constexpr std::array<std::string_view, 14> kBareTlds = {"com", "cn", "net", "org", "edu", "gov", "io",
                                                        "me", "info", "biz", "tv", "cc", "co", "hk"};

struct Match {
  size_t begin = 0;  // bytes
  size_t end = 0;
  std::string link;
};

// Trailing punctuation belongs to the sentence, not to the address; a closing bracket stays only
// when the address opened one.
size_t trimUrlEnd(std::string_view text, size_t begin, size_t end) {
  while (end > begin) {
    char c = text[end - 1];
    if (c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == '\'') {
      --end;
      continue;
    }
    if (c == ')') {
      std::string_view body = text.substr(begin, end - begin);
      if (std::count(body.begin(), body.end(), '(') < std::count(body.begin(), body.end(), ')')) {
        --end;
        continue;
      }
    }
    break;
  }
  return end;
}

size_t scanUrl(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && isUrlChar(text[end])) ++end;
  return end;
}

bool hasBareTld(std::string_view host) {
  size_t dot = host.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string tld;
  for (char c : host.substr(dot + 1)) tld.push_back(lower(c));
  return std::find(kBareTlds.begin(), kBareTlds.end(), tld) != kBareTlds.end();
}

// An address starting at `at`, which follows no letter or digit.
std::optional<Match> urlAt(std::string_view text, size_t at) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (startsWithNoCase(text, at, scheme)) {
      size_t end = trimUrlEnd(text, at, scanUrl(text, at + scheme.size()));
      if (end == at + scheme.size()) return std::nullopt;
      return Match{at, end, std::string(text.substr(at, end - at))};
    }
  }
  size_t hostEnd = at;
  while (hostEnd < text.size() && isHostChar(text[hostEnd])) ++hostEnd;
  while (hostEnd > at && text[hostEnd - 1] == '.') --hostEnd;
  std::string_view host = text.substr(at, hostEnd - at);
  const bool www = startsWithNoCase(text, at, "www.") && host.size() > 4;
  if (!www && !hasBareTld(host)) return std::nullopt;
  // An e-mail address is not a web address.
  if (hostEnd < text.size() && text[hostEnd] == '@') return std::nullopt;
  size_t end = hostEnd;
  if (end < text.size() && (text[end] == '/' || text[end] == ':' || text[end] == '?' || text[end] == '#')) {
    end = trimUrlEnd(text, at, scanUrl(text, end));
  }
  return Match{at, end, "http://" + std::string(text.substr(at, end - at))};
}

// A phone number starting at `at`. Digits may be grouped with single hyphens or spaces.
std::optional<Match> phoneAt(std::string_view text, size_t at) {
  size_t pos = at;
  const bool plus = text[pos] == '+';
  if (plus) ++pos;
  if (pos >= text.size() || !isDigit(text[pos])) return std::nullopt;

  std::vector<std::string> groups(1);
  size_t end = pos;
  while (end < text.size()) {
    char c = text[end];
    if (isDigit(c)) {
      groups.back().push_back(c);
      ++end;
    } else if ((c == '-' || c == ' ') && end + 1 < text.size() && isDigit(text[end + 1]) && !groups.back().empty()) {
      groups.emplace_back();
      ++end;
    } else {
      break;
    }
  }
  // A number glued to letters or a decimal part is part of something else.
  if (end < text.size() && (isAsciiAlnum(text[end]) || (text[end] == '.' && end + 1 < text.size() && isDigit(text[end + 1])))) {
    return std::nullopt;
  }

  // The longest acceptable run of leading groups is the number; a space-separated tail that does
  // not fit ("13812345678 20") is ordinary text.
  auto accept = [plus](const std::vector<std::string>& parts) {
    std::string all;
    for (const auto& part : parts) all += part;
    if (plus) return all.size() >= 8 && all.size() <= 15;
    const bool mobile = all.size() == 11 && all[0] == '1' && all[1] >= '3' && all[1] <= '9';
    if (mobile && (parts.size() == 1 || parts.size() == 3)) return true;
    if ((parts[0] == "400" || parts[0] == "800") && all.size() == 10) return true;
    // Area-code numbers: "010-12345678", "0755-1234567", optionally with an extension.
    return parts.size() >= 2 && parts.size() <= 3 && parts[0].size() >= 3 && parts[0].size() <= 4 && parts[0][0] == '0' &&
           parts[1].size() >= 7 && parts[1].size() <= 8 && (parts.size() == 2 || parts[2].size() <= 5);
  };
  while (!groups.empty() && !accept(groups)) groups.pop_back();
  if (groups.empty()) return std::nullopt;
  // Byte end of the accepted groups.
  size_t matchedEnd = pos;
  for (size_t g = 0; g < groups.size(); ++g) matchedEnd += groups[g].size() + (g == 0 ? 0 : 1);
  if (matchedEnd < end && isDigit(text[matchedEnd - 1]) && text[matchedEnd] != ' ') return std::nullopt;

  std::string number = plus ? "+" : "";
  for (size_t i = pos; i < matchedEnd; ++i) {
    if (text[i] != ' ') number.push_back(text[i]);
  }
  return Match{at, matchedEnd, "telprompt://" + number};
}

}  // namespace

std::vector<DetectedLink> LinkDetector::detect(std::string_view text) {
  std::vector<Match> matches;
  size_t i = 0;
  while (i < text.size()) {
    const bool boundary = i == 0 || !(isAsciiAlnum(text[i - 1]) || text[i - 1] == '.' || text[i - 1] == '@' ||
                                       text[i - 1] == '/' || text[i - 1] == '-' || text[i - 1] == '+');
    if (boundary && isAsciiAlnum(text[i])) {
      if (auto url = urlAt(text, i)) {
        i = url->end;
        matches.push_back(std::move(*url));
        continue;
      }
    }
    if (boundary && (isDigit(text[i]) || text[i] == '+')) {
      if (auto phone = phoneAt(text, i)) {
        i = phone->end;
        matches.push_back(std::move(*phone));
        continue;
      }
    }
    // Skip the rest of this word so that its inner characters are never taken for a start.
    if (isAsciiAlnum(text[i])) {
      while (i < text.size() && (isAsciiAlnum(text[i]) || text[i] == '.' || text[i] == '-' || text[i] == '@')) ++i;
    } else {
      ++i;
    }
  }

  std::vector<DetectedLink> links;
  links.reserve(matches.size());
  for (auto& match : matches) {
    const size_t begin = utf16OffsetForUtf8(text, match.begin);
    const size_t end = utf16OffsetForUtf8(text, match.end);
    links.push_back(DetectedLink{static_cast<int32_t>(begin), static_cast<int32_t>(end - begin), std::move(match.link)});
  }
  return links;
}

std::shared_ptr<std::vector<std::shared_ptr<QKLLink>>> LinkDetector::detectLinks(const QKLLinkText& linkText) {
  auto links = std::make_shared<std::vector<std::shared_ptr<QKLLink>>>();
  if (!linkText.text()) return links;
  for (const DetectedLink& found : detect(*linkText.text())) {
    links->push_back(std::make_shared<QKLLink>(found.location, found.length, found.link));
  }
  return links;
}

}  // namespace qkl
