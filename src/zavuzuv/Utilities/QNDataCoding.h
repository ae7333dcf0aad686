#ifndef QKL_ZAVUZUV_UTILITIES_QNDATACODING_H_
#define QKL_ZAVUZUV_UTILITIES_QNDATACODING_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Bytes.h"

// Byte and text codings of the account library: the body cipher and its key, Base64 in the forms
// the account service speaks, and MD5. Pure functions, safe from any thread.

// 3DES (EDE, ECB, PKCS#7) under a 24-byte key; none when the key is not 24 bytes or the cipher
// fails (a failure is logged).
std::optional<qkl::Bytes> QN3DESEncryptByKey(qkl::ByteView data, qkl::ByteView key);
std::optional<qkl::Bytes> QN3DESDecryptByKey(qkl::ByteView data, qkl::ByteView key);

// The 24-byte body key of a key text: its first 24 UTF-8 bytes, zero-padded when shorter.
qkl::Bytes getQN3DESDataKeyFromStringKey(std::string_view key);

// Standard Base64 with '=' padding and no line breaks.
std::string qnBase64Encoding(qkl::ByteView data);

// Base64 with a line feed after each group of four characters that brings the running count to
// `lineLength` or beyond; 0 means no line breaks.
std::string qnBase64EncodingWithLineLength(qkl::ByteView data, uint32_t lineLength);

// Forgiving Base64 decoding: characters outside the alphabet are skipped, the first '=' ends the
// input, and a trailing group of two or three characters without '=' after it is dropped. Text
// with characters beyond ASCII yields no bytes.
qkl::Bytes qnDataWithBase64EncodedString(std::string_view text);

// MD5 of `text` (up to its first zero byte) as 32 lower-case hexadecimal digits.
std::string QNMD5(std::string_view text);

// MD5 of `text` as 32 upper-case hexadecimal digits: the password digest the service expects.
std::string QNPasswordDigest(std::string_view text);

#endif  // QKL_ZAVUZUV_UTILITIES_QNDATACODING_H_
