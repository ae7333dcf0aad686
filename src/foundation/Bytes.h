#ifndef QKL_FOUNDATION_BYTES_H_
#define QKL_FOUNDATION_BYTES_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qkl {

// An owned run of bytes: cipher input and output, file contents, archived values.
using Bytes = std::vector<uint8_t>;

// A borrowed view of bytes; Bytes converts to it implicitly.
using ByteView = std::span<const uint8_t>;

inline ByteView byteView(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline Bytes toBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string toString(ByteView bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Two hexadecimal digits per byte, lower-case unless `upperCase`.
inline std::string hexString(ByteView bytes, bool upperCase = false) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0F]);
  }
  return text;
}

}  // namespace qkl

#endif  // QKL_FOUNDATION_BYTES_H_
