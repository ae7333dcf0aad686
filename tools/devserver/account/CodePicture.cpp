/*
 * Draws a string of digits as a PNG held wholly in memory, without an image or compression
 * library. Pixels are computed first as raw scanlines, then wrapped in a zlib stream of
 * uncompressed blocks, and that in PNG chunks with their lengths and checksums. Nothing is kept
 * between calls.
 */
#include "CodePicture.h"

#include <array>
#include <cstdint>

namespace qkl::devserver {
namespace {

// 3x5 glyphs, one row per entry, bit 2 is the left column.
constexpr std::array<std::array<uint8_t, 5>, 10> kGlyphs = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};
constexpr int kScale = 4;
constexpr int kCell = 4;  // glyph width 3 plus one column of space

uint32_t crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void putBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void putChunk(std::string& png, const char* type, const std::string& data) {
  // The length counts the data alone, while the checksum covers the type and the data.
  putBigEndian(png, static_cast<uint32_t>(data.size()));
  std::string typed = std::string(type) + data;
  png += typed;
  putBigEndian(png, crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string zlibStored(const std::string& raw) {
  std::string out("\x78\x01", 2);
  size_t offset = 0;
  // Runs at least once, so empty input still gets its final block. A length of 1932 (0x078C) is
  // written as 8C 07, then its complement 73 F8.
  do {
    size_t length = std::min<size_t>(65535, raw.size() - offset);
    bool last = offset + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out.append(raw, offset, length);
    offset += length;
  } while (offset < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string codePicturePng(const std::string& digits) {
  // Four digits give (4 * 4 + 1) * 4 = 68 pixels; the extra cell is the left margin, and the last
  // glyph's space column is the right one.
  const int width = static_cast<int>(digits.size() * kCell + 1) * kScale;
  const int height = 7 * kScale;
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter type: none
    for (int x = 0; x < width; ++x) {
      int column = x / kScale - 1, row = y / kScale - 1;
      bool ink = false;
      if (column >= 0 && row >= 0 && row < 5 && column % kCell < 3) {
        size_t index = static_cast<size_t>(column / kCell);
        if (index < digits.size() && digits[index] >= '0' && digits[index] <= '9') {
          // Row value 6 (binary 110) inks columns 0 and 1 and leaves column 2 blank.
          ink = (kGlyphs[static_cast<size_t>(digits[index] - '0')][static_cast<size_t>(row)] >> (2 - column % kCell)) & 1;
        }
      }
      raw += static_cast<char>(ink ? 0x20 : 0xF0);
    }
  }
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit greyscale, no interlace
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", zlibStored(raw));
  putChunk(png, "IEND", "");
  return png;
}

}  // namespace qkl::devserver
