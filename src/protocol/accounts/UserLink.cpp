/*
 * Assembles the user link as text, escaping the avatar address byte by byte.
 */
#include "protocol/accounts/UserLink.h"

namespace qkl {

namespace {

std::string percentEncoded(const std::string& text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned bytes keep the digit index within 0 to 15 even for UTF-8 bytes above 127.
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      // '&' is 0x26 and becomes "%26"; a three-byte UTF-8 character becomes three such groups.
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string userLink(int64_t userId, const std::optional<std::string>& avatarUrl, bool isSingleChat) {
  return "qkl://user?userId=" + std::to_string(userId) + "&avatarURL=" + percentEncoded(avatarUrl.value_or("")) +
         "&isSingleChat=" + (isSingleChat ? "1" : "0");
}

}  // namespace qkl
