/*
 * Fits keys to the length Triple DES takes, runs the platform cipher with them and logs a failed
 * result before handing it back empty. The three cipher calls share no state and take no lock.
 * Only the configured body key is cached, under a mutex, and callers fetch it first and pass it in
 * as the key.
 */
#include "transport/QKLMessageCipher.h"

#include <algorithm>
#include <mutex>

#include "foundation/Log.h"
#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "config/InfoPlist.h"

namespace {

// A 5-byte key is followed by 19 zero bytes; a 30-byte key loses its last 6.
qkl::Bytes fitKey(qkl::ByteView key) {
  qkl::Bytes fitted(qkl::kTripleDesKeyLength, 0);
  std::copy_n(key.begin(), std::min(key.size(), fitted.size()), fitted.begin());
  return fitted;
}

// Calls `cipher` with the first 24 bytes of `key`, zero-filled when shorter. A key of exactly that
// length (the body key always is) goes as it is, without a copy.
template <typename Cipher>
auto withFittedKey(qkl::ByteView key, Cipher cipher) {
  if (key.size() == qkl::kTripleDesKeyLength) return cipher(key);
  // The cipher sees only a view of this local copy, so it must finish with the key before
  // returning.
  const qkl::Bytes fitted = fitKey(key);
  return cipher(qkl::ByteView(fitted));
}

std::mutex gKeyMutex;
std::shared_ptr<const qkl::Bundle> gKeyBundle;  // guarded by gKeyMutex: the bundle read
std::optional<qkl::Bytes> gSharedKey;  // guarded by gKeyMutex

}  // namespace

std::optional<qkl::Bytes> QKLMessageCipher::ECB3DESEncryptByKey(qkl::ByteView plaintext, qkl::ByteView key) {
  auto out = withFittedKey(key, [&](qkl::ByteView fitted) { return qkl::tripleDesEncrypt(plaintext, fitted); });
  if (!out) QKL_LOG_ERROR("Failed DES encrypt...");
  return out;
}

std::optional<qkl::Bytes> QKLMessageCipher::ECB3DESDecryptByKey(qkl::ByteView ciphertext, qkl::ByteView key) {
  auto out = withFittedKey(key, [&](qkl::ByteView fitted) { return qkl::tripleDesDecrypt(ciphertext, fitted); });
  if (!out) QKL_LOG_ERROR("Failed DES decrypt ...");
  return out;
}

std::optional<std::string> QKLMessageCipher::ECB3DESDecryptTextByKey(qkl::ByteView ciphertext, qkl::ByteView key) {
  auto out = withFittedKey(key, [&](qkl::ByteView fitted) { return qkl::tripleDesDecryptToString(ciphertext, fitted); });
  if (!out) QKL_LOG_ERROR("Failed DES decrypt ...");
  return out;
}

qkl::Bytes QKLMessageCipher::keyFromText(std::string_view text) { return fitKey(qkl::byteView(text)); }

std::optional<qkl::Bytes> QKLMessageCipher::shared3DESKey() {
  std::lock_guard lock(gKeyMutex);
  auto bundle = qkl::Bundle::mainBundle();
  // Holding the bundle, not just its address, keeps a later bundle from reusing that address and
  // passing for this one.
  if (gKeyBundle != bundle) {
    gKeyBundle = std::move(bundle);
    // Cleared before the lookup, so a new bundle without a key cannot inherit the previous one's.
    // The missing key is cached too, so the error below is logged once per bundle change.
    gSharedKey.reset();
    auto config = InfoPlist::appConfig();
    if (config && config->contains("MessageBodyKey") && (*config)["MessageBodyKey"].is_string()) {
      gSharedKey = keyFromText((*config)["MessageBodyKey"].get<std::string>());
    } else {
      QKL_LOG_ERROR("no message body key configured; requests to the message server will fail");
    }
  }
  return gSharedKey;
}
