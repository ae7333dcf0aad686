#ifndef QKL_TRANSPORT_QKLMESSAGECIPHER_H_
#define QKL_TRANSPORT_QKLMESSAGECIPHER_H_

#include <optional>
#include <string>
#include <string_view>

#include "foundation/Bytes.h"

// The body cipher of the message server: Triple DES (three-key EDE), ECB, PKCS#7 padding. The
// key is a deployment setting ("MessageBodyKey" of the configuration dictionary), shared with the
// server; it is never logged.
// Stateless apart from the key, which is read once per main bundle. Thread-safe.
class QKLMessageCipher {
 public:
  // The ciphertext of `plaintext` under the first 24 bytes of `key` (zero-filled when shorter);
  // none when the cipher fails.
  static std::optional<qkl::Bytes> ECB3DESEncryptByKey(qkl::ByteView plaintext, qkl::ByteView key);
  // The plaintext; none for an empty input, a length that is not a multiple of 8, bad padding.
  static std::optional<qkl::Bytes> ECB3DESDecryptByKey(qkl::ByteView ciphertext, qkl::ByteView key);
  // ECB3DESDecryptByKey() straight into a string, for a reply that is decoded from one.
  static std::optional<std::string> ECB3DESDecryptTextByKey(qkl::ByteView ciphertext, qkl::ByteView key);

  // The 24-byte body key: the bytes of the configured key text (not hex-decoded) copied into a
  // zero-filled 24-byte buffer. None when the deployment configures no key: every request then
  // fails instead of going out unenciphered.
  static std::optional<qkl::Bytes> shared3DESKey();

  // The key bytes made from a key text, as shared3DESKey() makes them.
  static qkl::Bytes keyFromText(std::string_view text);
};

#endif  // QKL_TRANSPORT_QKLMESSAGECIPHER_H_
