#include "transport/SafeDescription.h"

#include <cctype>

#include "foundation/Redact.h"

namespace {

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// True when `at` starts the next field ("name:") of a description.
bool startsField(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && isNameChar(text[end])) ++end;
  return end > at && end < text.size() && text[end] == ':';
}

// The end of a quoted value starting after its opening quote: the first quote followed by the end
// of the struct or by a separator and the next field's name, so quotes and commas inside a value
// do not end it early.
size_t closingQuote(std::string_view text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    if (i + 1 == text.size() || text[i + 1] == ')' || text[i + 1] == ']' || text[i + 1] == '}') return i;
    if (text[i + 1] == ',' && startsField(text, i + 2)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string redactDescription(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // A field starts after "(" or ",": name ':' value.
    if ((text[i] == '(' || text[i] == ',') && i + 1 < text.size()) {
      out += text[i++];
      size_t nameEnd = i;
      while (nameEnd < text.size() && isNameChar(text[nameEnd])) ++nameEnd;
      if (nameEnd > i && nameEnd + 1 < text.size() && text[nameEnd] == ':' && text[nameEnd + 1] == '"') {
        std::string_view name = text.substr(i, nameEnd - i);
        size_t close = closingQuote(text, nameEnd + 2);
        if (qkl::isSecretName(name) && close != std::string_view::npos) {
          out.append(name);
          out += ":\"";
          out.append(qkl::kRedacted);
          out += '"';
          i = close + 1;
        }
      }
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::string safeDescription(const qkl::ProtocolStruct& value) { return redactDescription(value.description()); }
