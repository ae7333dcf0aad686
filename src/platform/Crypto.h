#ifndef QKL_PLATFORM_CRYPTO_H_
#define QKL_PLATFORM_CRYPTO_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Bytes.h"

// The cipher, digest and text encodings that the message server and the account service speak.
// Thread-safe: each thread keeps the key schedule of the last cipher key it used.

namespace qkl {

// Length of a three-key Triple DES key: bytes 1-8, 9-16 and 17-24 are the three DES keys of the
// encipher-decipher-encipher sequence.
inline constexpr size_t kTripleDesKeyLength = 24;

// Triple DES (three-key EDE) in ECB mode with PKCS#7 padding and no initialisation vector.
// Enciphering always adds 1 to 8 bytes of padding. Returns none when `key` is not exactly
// 24 bytes long and, when deciphering, when the input is empty, not a multiple of 8 bytes or
// its padding is malformed (which also catches most wrong keys).
std::optional<Bytes> tripleDesEncrypt(ByteView plaintext, ByteView key);
std::optional<Bytes> tripleDesDecrypt(ByteView ciphertext, ByteView key);
// tripleDesDecrypt() into a string, for plaintext read as a byte string.
std::optional<std::string> tripleDesDecryptToString(ByteView ciphertext, ByteView key);

// MD5 digest: the 16 bytes, and as 32 upper-case hexadecimal characters.
std::array<uint8_t, 16> md5(ByteView data);
std::string md5Hex(ByteView data);
inline std::string md5Hex(std::string_view text) { return md5Hex(byteView(text)); }

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64Encode(ByteView data);
inline std::string base64Encode(std::string_view text) { return base64Encode(byteView(text)); }

// Decodes standard Base64. Returns none for any character outside the alphabet (whitespace
// included), a length that is not a multiple of 4, or misplaced padding.
std::optional<Bytes> base64Decode(std::string_view text);

}  // namespace qkl

#endif  // QKL_PLATFORM_CRYPTO_H_
