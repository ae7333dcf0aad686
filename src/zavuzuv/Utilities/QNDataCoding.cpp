/*
 * Wraps the platform's Triple DES, Base64 and MD5 calls with the key, line and letter-case rules
 * used here. String keys are first brought to 24 bytes by getQN3DESDataKeyFromStringKey(), because
 * both cipher functions refuse other sizes. Encoding is left to the platform, but decoding is done
 * by hand to control how stray characters and missing padding are treated.
 */
#include "zavuzuv/Utilities/QNDataCoding.h"

#include <algorithm>
#include <cctype>

#include "foundation/Log.h"
#include "platform/Crypto.h"

namespace {

int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// A key of the wrong size and a failure in the cipher look the same to the caller: none, plus a
// log line.
std::optional<qkl::Bytes> QN3DESEncryptByKey(qkl::ByteView data, qkl::ByteView key) {
  std::optional<qkl::Bytes> out = key.size() == 24 ? qkl::tripleDesEncrypt(data, key) : std::nullopt;
  if (!out) QKL_LOG_ERROR("Failed DES encrypt...");
  return out;
}

std::optional<qkl::Bytes> QN3DESDecryptByKey(qkl::ByteView data, qkl::ByteView key) {
  std::optional<qkl::Bytes> out = key.size() == 24 ? qkl::tripleDesDecrypt(data, key) : std::nullopt;
  if (!out) QKL_LOG_ERROR("Failed DES decrypt ...");
  return out;
}

// Longer keys are cut at 24 bytes and shorter ones filled up with zero bytes: "abc" gives 3 bytes
// and 21 zeros.
qkl::Bytes getQN3DESDataKeyFromStringKey(std::string_view key) {
  qkl::Bytes bytes(24, 0);
  std::copy_n(key.begin(), std::min<size_t>(key.size(), 24), bytes.begin());
  return bytes;
}

std::string qnBase64Encoding(qkl::ByteView data) { return qkl::base64Encode(data); }

// Breaks fall only between groups of four, so a length of 10 wraps after 12 characters. Text that
// ends on a full line also ends with a line break.
std::string qnBase64EncodingWithLineLength(qkl::ByteView data, uint32_t lineLength) {
  std::string plain = qkl::base64Encode(data);
  if (lineLength == 0) return plain;
  std::string out;
  uint32_t count = 0;
  for (size_t i = 0; i < plain.size(); i += 4) {
    out.append(plain, i, 4);
    count += 4;
    if (count >= lineLength) {
      out += '\n';
      count = 0;
    }
  }
  return out;
}

qkl::Bytes qnDataWithBase64EncodedString(std::string_view text) {
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; })) {
    return {};
  }
  qkl::Bytes out;
  int group[4];
  int filled = 0;
  for (char c : text) {
    if (c == '=') break;
    int value = base64Value(static_cast<unsigned char>(c));
    // Characters outside the alphabet are skipped, so wrapped text decodes without its line breaks
    // being removed first.
    if (value < 0) continue;
    group[filled++] = value;
    if (filled == 4) {
      // Four 6-bit values make three bytes: "TWFu" is 19, 22, 5, 46 and gives 77, 97, 110, which
      // is "Man".
      out.push_back(static_cast<uint8_t>((group[0] << 2) | (group[1] >> 4)));
      out.push_back(static_cast<uint8_t>(((group[1] & 0xF) << 4) | (group[2] >> 2)));
      out.push_back(static_cast<uint8_t>(((group[2] & 0x3) << 6) | group[3]));
      filled = 0;
    }
  }
  // Only padding completes a short final group.
  bool padded = text.find('=') != std::string_view::npos;
  // "TQ==" yields the one byte "M", whereas "TQ" without padding yields nothing.
  if (padded && filled >= 2) {
    out.push_back(static_cast<uint8_t>((group[0] << 2) | (group[1] >> 4)));
    if (filled == 3) out.push_back(static_cast<uint8_t>(((group[1] & 0xF) << 4) | (group[2] >> 2)));
  }
  return out;
}

std::string QNMD5(std::string_view text) {
  // Hashes as a C string would be: the text counts only up to its first zero byte.
  std::string_view upToZero = text.substr(0, text.find('\0'));
  std::string digest = qkl::md5Hex(qkl::byteView(upToZero));
  std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::tolower(c); });
  return digest;
}

// Same digits as QNMD5() but in upper case, so the two results do not match when compared as text.
std::string QNPasswordDigest(std::string_view text) {
  std::string digest = QNMD5(text);
  std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::toupper(c); });
  return digest;
}
