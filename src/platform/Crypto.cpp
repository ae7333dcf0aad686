#include "platform/Crypto.h"


#include <algorithm>
#include <array>
#include <memory>

#include "foundation/Log.h"
#include "platform/CryptoLibrary.h"

namespace qkl {
namespace {

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { CryptoLibrary::shared().cipher_ctx_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* ctx) const { CryptoLibrary::shared().md_ctx_free(ctx); }
};

// The key schedule of the last key each thread used, one context per direction. Setting up a
// context (looking the cipher up, expanding the three keys) costs more than enciphering a whole
// request, and almost every call uses the same key. Per thread, so no locking is needed.
class KeyedContexts {
 public:
  KeyedContexts() = default;
  KeyedContexts(const KeyedContexts&) = delete;
  KeyedContexts& operator=(const KeyedContexts&) = delete;
  ~KeyedContexts() { CryptoLibrary::shared().cleanse(key_.data(), key_.size()); }

  // A context ready for a new message under `key`, or null when one cannot be made.
  EVP_CIPHER_CTX* contextFor(ByteView key, bool encrypt) {
    const CryptoLibrary& crypto = CryptoLibrary::shared();
    CipherContext& ctx = encrypt ? encrypt_ : decrypt_;
    if (!std::equal(key.begin(), key.end(), key_.begin(), key_.end())) {
      encrypt_.reset();
      decrypt_.reset();
      std::copy(key.begin(), key.end(), key_.begin());
    }
    if (ctx) {
      // Same cipher, same key: only the message state starts over.
      if (crypto.cipher_init_ex(ctx.get(), nullptr, nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1) return ctx.get();
      ctx.reset();
    }
    CipherContext fresh(crypto.cipher_ctx_new());
    if (!fresh || crypto.cipher_init_ex(fresh.get(), crypto.des_ede3_ecb(), nullptr, key_.data(), nullptr,
                                    encrypt ? 1 : 0) != 1) {
      return nullptr;
    }
    crypto.cipher_ctx_set_padding(fresh.get(), 1);
    ctx = std::move(fresh);
    return ctx.get();
  }

  // Drops a context whose last message failed, so a half-used state is never reused.
  void discard(bool encrypt) { (encrypt ? encrypt_ : decrypt_).reset(); }

 private:
  std::array<uint8_t, kTripleDesKeyLength> key_{};
  CipherContext encrypt_;
  CipherContext decrypt_;
};

// `Out` is Bytes or std::string: a contiguous container of single bytes.
template <typename Out>
std::optional<Out> tripleDes(ByteView input, ByteView key, bool encrypt) {
  if (key.size() != kTripleDesKeyLength) return std::nullopt;
  if (!encrypt && (input.empty() || input.size() % 8 != 0)) return std::nullopt;

  thread_local KeyedContexts contexts;
  const CryptoLibrary& crypto = CryptoLibrary::shared();
  EVP_CIPHER_CTX* ctx = contexts.contextFor(key, encrypt);
  if (ctx == nullptr) return std::nullopt;

  Out output(input.size() + 8, 0);
  auto* out = reinterpret_cast<unsigned char*>(output.data());
  int written = 0;
  int finalWritten = 0;
  const bool ok = crypto.cipher_update(ctx, out, &written, input.data(), static_cast<int>(input.size())) == 1 &&
                  crypto.cipher_final_ex(ctx, out + written, &finalWritten) == 1;
  if (!ok) {
    contexts.discard(encrypt);
    QKL_LOG_DEBUG(encrypt ? "Failed DES encrypt..." : "Failed DES decrypt ...");
    return std::nullopt;
  }
  output.resize(static_cast<size_t>(written + finalWritten));
  return output;
}

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeBase64Table() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (size_t i = 0; i < kBase64Alphabet.size(); ++i) {
    table[static_cast<uint8_t>(kBase64Alphabet[i])] = static_cast<int8_t>(i);
  }
  return table;
}

}  // namespace

std::optional<Bytes> tripleDesEncrypt(ByteView plaintext, ByteView key) {
  return tripleDes<Bytes>(plaintext, key, true);
}

std::optional<Bytes> tripleDesDecrypt(ByteView ciphertext, ByteView key) {
  return tripleDes<Bytes>(ciphertext, key, false);
}

std::optional<std::string> tripleDesDecryptToString(ByteView ciphertext, ByteView key) {
  return tripleDes<std::string>(ciphertext, key, false);
}

std::string md5Hex(ByteView data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Fetched once: looking the digest up by name on every call costs more than hashing a request.
  const CryptoLibrary& crypto = CryptoLibrary::shared();
  static EVP_MD* const kMd5 = crypto.md_fetch(nullptr, "MD5", nullptr);
  const EVP_MD* md5 = kMd5 != nullptr ? kMd5 : crypto.md5();
  // One context per thread, started over for each digest instead of made and freed each time.
  thread_local std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(crypto.md_ctx_new());
  const bool digested = context && crypto.digest_init_ex2(context.get(), md5, nullptr) == 1 &&
                        crypto.digest_update(context.get(), data.data(), data.size()) == 1 &&
                        crypto.digest_final_ex(context.get(), digest, &length) == 1;
  if (!digested) crypto.digest(data.data(), data.size(), digest, &length, md5, nullptr);
  return hexString(ByteView(digest, length), /*upperCase=*/true);
}

std::string base64Encode(ByteView data) {
  std::string text;
  text.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const uint32_t n = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    text.push_back(kBase64Alphabet[(n >> 18) & 63]);
    text.push_back(kBase64Alphabet[(n >> 12) & 63]);
    text.push_back(kBase64Alphabet[(n >> 6) & 63]);
    text.push_back(kBase64Alphabet[n & 63]);
  }
  const size_t rest = data.size() - i;
  if (rest > 0) {
    uint32_t n = uint32_t{data[i]} << 16;
    if (rest == 2) n |= uint32_t{data[i + 1]} << 8;
    text.push_back(kBase64Alphabet[(n >> 18) & 63]);
    text.push_back(kBase64Alphabet[(n >> 12) & 63]);
    text.push_back(rest == 2 ? kBase64Alphabet[(n >> 6) & 63] : '=');
    text.push_back('=');
  }
  return text;
}

std::optional<Bytes> base64Decode(std::string_view text) {
  static constexpr std::array<int8_t, 256> kTable = makeBase64Table();
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = (text[text.size() - 2] == '=') ? 2 : 1;

  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t accumulator = 0;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    const int8_t value = kTable[static_cast<uint8_t>(text[i])];
    if (value < 0) return std::nullopt;  // also "=" before the final padding
    accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
    if (i % 4 == 3) {
      bytes.push_back(static_cast<uint8_t>(accumulator >> 16));
      bytes.push_back(static_cast<uint8_t>(accumulator >> 8));
      bytes.push_back(static_cast<uint8_t>(accumulator));
      accumulator = 0;
    }
  }
  if (padding == 2) {
    bytes.push_back(static_cast<uint8_t>(accumulator >> 4));
  } else if (padding == 1) {
    bytes.push_back(static_cast<uint8_t>(accumulator >> 10));
    bytes.push_back(static_cast<uint8_t>(accumulator >> 2));
  }
  return bytes;
}

}  // namespace qkl
