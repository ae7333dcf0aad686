#include "foundation/Utf16.h"

#include <gtest/gtest.h>

namespace qkl {
namespace {

// Test texts, spelled out so the code units are plain to see.
const std::string kEAcute = "e\xCC\x81";                        // e + U+0301 combining acute: 2 units
const std::string kFace = "\xF0\x9F\x98\x80";                   // U+1F600: 2 units (surrogate pair)
const std::string kFlagCN = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";  // regional indicators C N: 4 units
const std::string kFamily =                                      // man ZWJ woman ZWJ girl: 8 units
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
const std::string kZhong = "\xE4\xB8\xAD";                      // U+4E2D: 1 unit, 3 bytes

TEST(Utf16, LengthCountsCodeUnits) {
  struct Case {
    std::string text;
    size_t units;
  } cases[] = {
      {"", 0}, {"abc", 3}, {kZhong, 1}, {kEAcute, 2}, {kFace, 2}, {kFlagCN, 4}, {kFamily, 8},
      {"\xFF" "a", 2},  // a stray byte reads as one U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(utf16Length(c.text), c.units) << c.text;
}

TEST(Utf16, OffsetConversionRoundsDownInsideCharacters) {
  const std::string text = "a" + kFace + kZhong + "b";  // units: a=0, face=1..2, zhong=3, b=4
  EXPECT_EQ(utf8OffsetForUtf16(text, 0), 0u);
  EXPECT_EQ(utf8OffsetForUtf16(text, 1), 1u);
  EXPECT_EQ(utf8OffsetForUtf16(text, 2), 1u);  // inside the pair: start of the emoji
  EXPECT_EQ(utf8OffsetForUtf16(text, 3), 5u);
  EXPECT_EQ(utf8OffsetForUtf16(text, 4), 8u);
  EXPECT_EQ(utf8OffsetForUtf16(text, 5), 9u);
  EXPECT_EQ(utf8OffsetForUtf16(text, 99), 9u);

  EXPECT_EQ(utf16OffsetForUtf8(text, 1), 1u);
  EXPECT_EQ(utf16OffsetForUtf8(text, 3), 1u);  // inside the emoji's bytes
  EXPECT_EQ(utf16OffsetForUtf8(text, 5), 3u);
  EXPECT_EQ(utf16OffsetForUtf8(text, 6), 3u);  // inside the CJK character's bytes
  EXPECT_EQ(utf16OffsetForUtf8(text, 9), 5u);
}

TEST(Utf16, CutNeverSplitsAGraphemeCluster) {
  struct Case {
    std::string text;
    size_t limit;
    std::string expected;
  } cases[] = {
      {"hello", 10, "hello"},
      {"hello", 5, "hello"},
      {"hello", 3, "hel"},
      {"hello", 0, ""},
      {"ab" + kFace, 3, "ab"},                // would split the surrogate pair
      {"ab" + kFace, 4, "ab" + kFace},
      {"a" + kFlagCN, 3, "a"},                // would split the flag between its indicators
      {"a" + kFlagCN + "b", 5, "a" + kFlagCN},
      {"x" + kEAcute + "y", 2, "x"},          // would drop the combining mark from its letter
      {"x" + kEAcute + "y", 3, "x" + kEAcute},
      {kFamily + "z", 7, ""},                 // the whole ZWJ sequence is one cluster
      {kFamily + "z", 8, kFamily},
      {kZhong + kZhong + kZhong, 2, kZhong + kZhong},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cutToUtf16Limit(c.text, c.limit), c.expected) << c.text << " @" << c.limit;
  }
}

TEST(Utf16, SubstringByUtf16Range) {
  const std::string text = "a" + kFace + kZhong + "b";
  EXPECT_EQ(substringUtf16(text, 1, 2), kFace);
  EXPECT_EQ(substringUtf16(text, 3, 2), kZhong + "b");
  EXPECT_EQ(substringUtf16(text, 5, 0), "");
  EXPECT_EQ(substringUtf16(text, 0, 5), text);
  EXPECT_EQ(substringUtf16(text, 4, 2), std::nullopt);  // reaches past the end
  EXPECT_EQ(substringUtf16(text, 6, 0), std::nullopt);
  EXPECT_EQ(substringUtf16(text, 1, static_cast<size_t>(-1)), std::nullopt);  // no overflow
}

}  // namespace
}  // namespace qkl
