/*
 * Escapes and decodes URL text byte by byte and splits a query into names and values. The two
 * encoders differ in what they leave alone: one escapes everything but unreserved characters, the
 * other keeps separators such as "&" and "=". The query parser splits first and decodes each piece
 * afterwards, so an escaped separator stays part of its name or value.
 */
#include "common/URLParameters.h"

#include "foundation/Utf16.h"

namespace qkl {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Takes an unsigned byte, because a negative char would make the shift index outside kHex.
void appendEscaped(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// Accepts both letter cases and returns -1 for anything else, which the decoder treats as a
// malformed escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string stringByEscapingForURLArgument(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out += ch;
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::optional<std::string> stringByDecodingURLFormat(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text, so "%4" at the end fails while "%41" passes and
      // gives 4 x 16 + 1 = 65, the letter "A".
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      // Skips the two digits; the loop's own step passes the "%".
      i += 2;
    } else {
      out += c;
    }
  }
  // Checked on the whole result, because one character may be spread over several escapes.
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

std::string stringByEncodingURLFormat(std::string_view text) {
  static constexpr std::string_view kIllegal = "\"%<>\\^`{|}";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += '+';
    } else if (c < 0x21 || c >= 0x7F || kIllegal.find(ch) != std::string_view::npos) {
      appendEscaped(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

std::map<std::string, std::vector<std::string>> dictionaryFromQueryComponents(std::string_view query) {
  std::map<std::string, std::vector<std::string>> result;
  size_t start = 0;
  // The bound includes the size, so an empty last part is still visited. Its end is the size,
  // which puts start one past it and ends the loop.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view part = query.substr(start, end - start);
    start = end + 1;

    const size_t equals = part.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view rawValue = part.substr(equals + 1);
    // Keeps the text before a second "=", so "a=b=c" gives "b" for "a"; with no further "=", npos
    // keeps it all.
    rawValue = rawValue.substr(0, rawValue.find('='));
    std::optional<std::string> name = stringByDecodingURLFormat(part.substr(0, equals));
    std::optional<std::string> value = stringByDecodingURLFormat(rawValue);
    if (!name || !value) continue;
    result[*name].push_back(std::move(*value));
  }
  return result;
}

}  // namespace qkl
