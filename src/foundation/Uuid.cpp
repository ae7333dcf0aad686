/*
 * Draws random bytes and characters from one generator per thread and formats them as text. Both
 * UUID forms share the layout made by uuidString(); the lower-case one only changes its letters
 * afterwards.
 */
#include "foundation/Uuid.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <random>

namespace qkl {
namespace {

// One engine per thread, seeded from the operating system's entropy source.
std::mt19937_64& engine() {
  // Being thread-local, the engine is seeded once per thread, on first use, and needs no lock.
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  return generator;
}

}  // namespace

std::string uuidString() {
  std::array<uint8_t, 16> bytes{};
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : bytes) b = static_cast<uint8_t>(byte(engine()));
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

std::string lowercaseUuidString() {
  std::string text = uuidString();
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string randomText(size_t length) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The bounds are inclusive and sizeof counts the closing null: 63 - 2 = 61, the index of '9'.
  std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
  std::string text(length, '\0');
  for (char& c : text) c = kAlphabet[pick(engine())];
  return text;
}

}  // namespace qkl
