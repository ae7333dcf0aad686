#include "transport/QKLMessageCipher.h"

#include <algorithm>
#include <mutex>

#include "foundation/Log.h"
#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "config/InfoPlist.h"

namespace {

qkl::Bytes fitKey(qkl::ByteView key) {
  qkl::Bytes fitted(qkl::kTripleDesKeyLength, 0);
  std::copy_n(key.begin(), std::min(key.size(), fitted.size()), fitted.begin());
  return fitted;
}

std::mutex gKeyMutex;
std::shared_ptr<const qkl::Bundle> gKeyBundle;  // guarded by gKeyMutex: the bundle read
std::optional<qkl::Bytes> gSharedKey;  // guarded by gKeyMutex

}  // namespace

std::optional<qkl::Bytes> QKLMessageCipher::ECB3DESEncryptByKey(qkl::ByteView plaintext, qkl::ByteView key) {
  auto out = qkl::tripleDesEncrypt(plaintext, fitKey(key));
  if (!out) QKL_LOG_ERROR("Failed DES encrypt...");
  return out;
}

std::optional<qkl::Bytes> QKLMessageCipher::ECB3DESDecryptByKey(qkl::ByteView ciphertext, qkl::ByteView key) {
  auto out = qkl::tripleDesDecrypt(ciphertext, fitKey(key));
  if (!out) QKL_LOG_ERROR("Failed DES decrypt ...");
  return out;
}

qkl::Bytes QKLMessageCipher::keyFromText(std::string_view text) { return fitKey(qkl::byteView(text)); }

std::optional<qkl::Bytes> QKLMessageCipher::shared3DESKey() {
  std::lock_guard lock(gKeyMutex);
  auto bundle = qkl::Bundle::mainBundle();
  if (gKeyBundle != bundle) {
    gKeyBundle = std::move(bundle);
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
