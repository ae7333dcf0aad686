/*
 * Enciphers and deciphers with triple DES in ECB mode through the shared crypto library, and
 * computes MD5 digests and Base64 text with code of its own. The triple-DES functions all run
 * through one template, which takes a keyed context for its direction from a per-thread cache and
 * discards that context when a message fails. MD5 and Base64 keep nothing between calls. Input
 * that cannot be processed comes back as none.
 */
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

// The key schedule of the last key each thread used, one context per direction. Setting up a
// context (looking the cipher up, expanding the three keys) costs more than enciphering a whole
// request, and almost every call uses the same key. Per thread, so no locking is needed.
class KeyedContexts {
 public:
  KeyedContexts() = default;
  KeyedContexts(const KeyedContexts&) = delete;
  KeyedContexts& operator=(const KeyedContexts&) = delete;
  // Wipes the key copy when the owning thread ends.
  ~KeyedContexts() { CryptoLibrary::shared().cleanse(key_.data(), key_.size()); }

  // A context ready for a new message under `key`, or null when one cannot be made.
  EVP_CIPHER_CTX* contextFor(ByteView key, bool encrypt) {
    const CryptoLibrary& crypto = CryptoLibrary::shared();
    CipherContext& ctx = encrypt ? encrypt_ : decrypt_;
    // Both directions share key_, so a new key must drop both contexts; otherwise the other
    // direction would go on working under the old key. The caller guarantees the key length, as
    // the copy does not check it.
    if (!std::equal(key.begin(), key.end(), key_.begin(), key_.end())) {
      encrypt_.reset();
      decrypt_.reset();
      std::copy(key.begin(), key.end(), key_.begin());
    }
    if (ctx) {
      // Same cipher, same key: only the message state starts over.
      if (crypto.cipher_init_ex(ctx.get(), nullptr, nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1) return ctx.get();
      // A context that cannot be restarted is replaced by a fresh one below.
      ctx.reset();
    }
    CipherContext fresh(crypto.cipher_ctx_new());
    if (!fresh || crypto.cipher_init_ex(fresh.get(), crypto.des_ede3_ecb(), nullptr, key_.data(), nullptr,
                                    encrypt ? 1 : 0) != 1) {
      return nullptr;
    }
    // Turns on block padding, which lets a message have any length and lets deciphering find where
    // it ended.
    crypto.cipher_ctx_set_padding(fresh.get(), 1);
    // Stored only once fully set up, so the cache never holds a half-made context. The cache keeps
    // ownership of the returned pointer.
    ctx = std::move(fresh);
    return ctx.get();
  }

  // Drops a context whose last message failed, so a half-used state is never reused.
  void discard(bool encrypt) { (encrypt ? encrypt_ : decrypt_).reset(); }

 private:
  // The key that both contexts below were set up with.
  std::array<uint8_t, kTripleDesKeyLength> key_{};
  CipherContext encrypt_;
  CipherContext decrypt_;
};

// `Out` is Bytes or std::string: a contiguous container of single bytes.
template <typename Out>
std::optional<Out> tripleDes(ByteView input, ByteView key, bool encrypt) {
  if (key.size() != kTripleDesKeyLength) return std::nullopt;
  // Padded ciphertext is a whole number of 8-byte blocks and at least one block long, even for an
  // empty plaintext.
  if (!encrypt && (input.empty() || input.size() % 8 != 0)) return std::nullopt;

  // A static inside a template exists once per `Out`, so a thread that deciphers to both Bytes and
  // std::string holds two separate caches.
  thread_local KeyedContexts contexts;
  const CryptoLibrary& crypto = CryptoLibrary::shared();
  EVP_CIPHER_CTX* ctx = contexts.contextFor(key, encrypt);
  if (ctx == nullptr) return std::nullopt;

  // Padding adds 1 to 8 bytes, so 8 spare bytes are enough. Ten bytes of plaintext use a buffer of
  // 18: the update writes 8, the final call 8 more, and the result is cut to 16.
  Out output(input.size() + 8, 0);
  auto* out = reinterpret_cast<unsigned char*>(output.data());
  int written = 0;
  int finalWritten = 0;
  const bool ok = crypto.cipher_update(ctx, out, &written, input.data(), static_cast<int>(input.size())) == 1 &&
                  crypto.cipher_final_ex(ctx, out + written, &finalWritten) == 1;
  // When deciphering, a wrong key or damaged data usually shows only in the final call, as bad
  // padding. The output written so far is thrown away.
  if (!ok) {
    contexts.discard(encrypt);
    QKL_LOG_DEBUG("{}", encrypt ? "Failed DES encrypt..." : "Failed DES decrypt ...");
    return std::nullopt;
  }
  output.resize(static_cast<size_t>(written + finalWritten));
  return output;
}

// MD5 (RFC 1321) in place: the session digests every request it sends, and the library's
// generic digest interface spends more on fetching and locking than on hashing a short message.
class Md5 {
 public:
  static std::array<uint8_t, 16> digest(ByteView data) {
    Md5 md5;
    // Whole 64-byte blocks are hashed straight from the input; only the rest is copied.
    const size_t whole = data.size() / 64 * 64;
    for (size_t i = 0; i < whole; i += 64) md5.block(data.data() + i);
    // The tail, the 0x80 marker and the length in bits fill one or two last blocks.
    std::array<uint8_t, 128> tail{};
    const size_t rest = data.size() - whole;
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(whole), data.end(), tail.begin());
    tail[rest] = 0x80;
    // The marker and the 8-byte length need 9 bytes, so a rest of up to 55 fits one block and 56
    // or more needs two. For 120 bytes, whole is 64, rest is 56 and tailSize is 128.
    const size_t tailSize = rest < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    // The bit count goes into the last 8 bytes, lowest byte first, as MD5 orders all its words.
    for (size_t i = 0; i < 8; ++i) tail[tailSize - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    for (size_t i = 0; i < tailSize; i += 64) md5.block(tail.data() + i);
    std::array<uint8_t, 16> out{};
    for (size_t i = 0; i < 4; ++i) {
      for (size_t j = 0; j < 4; ++j) out[i * 4 + j] = static_cast<uint8_t>(md5.state_[i] >> (8 * j));
    }
    return out;
  }

 private:
  static constexpr std::array<uint32_t, 64> kSine = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

  // `n` must lie between 1 and 31, because a shift by 32 is undefined; the shifts used below run
  // from 4 to 23.
  static uint32_t rotate(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

  // One step: a = b + ((a + f(b, c, d) + word + constant) <<< shift).
  template <typename F>
  static void step(F f, uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, uint32_t constant,
                   unsigned shift) {
    a = b + rotate(a + f(b, c, d) + word + constant, shift);
  }

  // Mixes one 64-byte block into state_. Blocks must come in message order, since each starts from
  // the state the last one left.
  void block(const uint8_t* bytes) {
    std::array<uint32_t, 16> m{};
    for (size_t i = 0; i < 16; ++i) {
      // Building each word from single bytes gives the same result on any byte order and needs no
      // aligned input.
      m[i] = uint32_t{bytes[i * 4]} | (uint32_t{bytes[i * 4 + 1]} << 8) | (uint32_t{bytes[i * 4 + 2]} << 16) |
             (uint32_t{bytes[i * 4 + 3]} << 24);
    }
    // f picks bits of y where x is 1 and of z where x is 0, without needing a NOT; g does the same
    // with z choosing between x and y.
    const auto f = [](uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); };
    const auto g = [](uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); };
    const auto h = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
    const auto k = [](uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); };
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    // Four rounds of sixteen steps; the rotation of (a, b, c, d) is spelt out four steps at a time,
    // so the compiler keeps everything in registers.
    for (unsigned i = 0; i < 16; i += 4) {
      step(f, a, b, c, d, m[i], kSine[i], 7);
      step(f, d, a, b, c, m[i + 1], kSine[i + 1], 12);
      step(f, c, d, a, b, m[i + 2], kSine[i + 2], 17);
      step(f, b, c, d, a, m[i + 3], kSine[i + 3], 22);
    }
    for (unsigned i = 16; i < 32; i += 4) {
      // Each round visits the sixteen words in another order. Here the index advances by 5 per
      // step: i = 16 uses words 1, 6, 11 and 0.
      step(g, a, b, c, d, m[(5 * i + 1) % 16], kSine[i], 5);
      step(g, d, a, b, c, m[(5 * i + 6) % 16], kSine[i + 1], 9);
      step(g, c, d, a, b, m[(5 * i + 11) % 16], kSine[i + 2], 14);
      step(g, b, c, d, a, m[(5 * i + 16) % 16], kSine[i + 3], 20);
    }
    for (unsigned i = 32; i < 48; i += 4) {
      // The index advances by 3 per step: i = 32 uses words 5, 8, 11 and 14.
      step(h, a, b, c, d, m[(3 * i + 5) % 16], kSine[i], 4);
      step(h, d, a, b, c, m[(3 * i + 8) % 16], kSine[i + 1], 11);
      step(h, c, d, a, b, m[(3 * i + 11) % 16], kSine[i + 2], 16);
      step(h, b, c, d, a, m[(3 * i + 14) % 16], kSine[i + 3], 23);
    }
    for (unsigned i = 48; i < 64; i += 4) {
      // The index advances by 7 per step: i = 48 uses words 0, 7, 14 and 5.
      step(k, a, b, c, d, m[(7 * i) % 16], kSine[i], 6);
      step(k, d, a, b, c, m[(7 * i + 7) % 16], kSine[i + 1], 10);
      step(k, c, d, a, b, m[(7 * i + 14) % 16], kSine[i + 2], 15);
      step(k, b, c, d, a, m[(7 * i + 21) % 16], kSine[i + 3], 21);
    }
    // The block's result is added to the earlier state, not stored over it; unsigned wrap-around
    // is intended.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
  }

  std::array<uint32_t, 4> state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
};

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts the alphabet at compile time. Bytes outside it, "=" included, map to -1, which the
// decoder takes as invalid.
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

// Deciphers straight into a string, which saves copying the result out of Bytes.
std::optional<std::string> tripleDesDecryptToString(ByteView ciphertext, ByteView key) {
  return tripleDes<std::string>(ciphertext, key, false);
}

std::array<uint8_t, 16> md5(ByteView data) { return Md5::digest(data); }

// Gives 32 upper-case hexadecimal digits; a comparison with lower-case digests must allow for
// that.
std::string md5Hex(ByteView data) {
  const std::array<uint8_t, 16> digest = Md5::digest(data);
  return hexString(ByteView(digest.data(), digest.size()), /*upperCase=*/true);
}

std::string base64Encode(ByteView data) {
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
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
  // One or two bytes are left, with the missing ones taken as zero. The single byte "M" (77) gives
  // the indexes 19 and 16, so the text is "TQ==".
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
  // Padding is required, and line breaks or spaces are not skipped. An empty text decodes to empty
  // bytes, not none.
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  // A text that is not empty has at least four characters here, so looking at the last but one
  // stays in range.
  if (!text.empty() && text.back() == '=') padding = (text[text.size() - 2] == '=') ? 2 : 1;

  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t accumulator = 0;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    const int8_t value = kTable[static_cast<uint8_t>(text[i])];
    if (value < 0) return std::nullopt;  // also "=" before the final padding
    accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
    // Four characters carry 24 bits, which make three bytes.
    if (i % 4 == 3) {
      bytes.push_back(static_cast<uint8_t>(accumulator >> 16));
      bytes.push_back(static_cast<uint8_t>(accumulator >> 8));
      bytes.push_back(static_cast<uint8_t>(accumulator));
      accumulator = 0;
    }
  }
  // With two "=" the accumulator holds 12 bits, the lowest 4 of them filler: "TQ==" gives 1232 >>
  // 4 = 77. With one it holds 18 bits, 2 of them filler: "TWE=" gives 79236, whose shifts by 10
  // and 2 yield the bytes 77 and 97.
  if (padding == 2) {
    bytes.push_back(static_cast<uint8_t>(accumulator >> 4));
  } else if (padding == 1) {
    bytes.push_back(static_cast<uint8_t>(accumulator >> 10));
    bytes.push_back(static_cast<uint8_t>(accumulator >> 2));
  }
  return bytes;
}

}  // namespace qkl
