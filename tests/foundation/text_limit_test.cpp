/*
 * Checks edits of UTF-8 text whose ranges and limits are counted in UTF-16 code units: the
 * yes-or-no limit checks, the replacement of a range, the trimming of an insertion to the room
 * left, and the removal of the last user-perceived character. The functions take and return plain
 * values, so the tests share no state and can run in any order.
 */
#include "foundation/TextLimit.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/Utf16.h"

namespace qkl {
namespace {

std::string letters(size_t n) { return std::string(n, 'a'); }

TEST(TextLimit, ChangesAreTakenWholeOrRefusedAtTheLimit) {
  EXPECT_FALSE(exceedsUtf16Limit(letters(500), 500));
  EXPECT_TRUE(exceedsUtf16Limit(letters(501), 500));
  EXPECT_TRUE(exceedsUtf16Limit(letters(499) + "😊", 500));  // 501 units
  // A limit of zero or below means no limit.
  EXPECT_FALSE(exceedsUtf16Limit(letters(5000), 0));
  EXPECT_FALSE(exceedsUtf16Limit(letters(5000), -1));

  const std::string text = letters(499);
  EXPECT_FALSE(changeFitsUtf16Limit(text, 499, 0, "ab", 500));  // a paste inserts nothing
  EXPECT_TRUE(changeFitsUtf16Limit(text, 499, 0, "b", 500));
  EXPECT_FALSE(changeFitsUtf16Limit(text, 499, 0, "😊", 500));
  EXPECT_TRUE(changeFitsUtf16Limit(text, 0, 1, "😊", 500));   // replaces one unit with two
  EXPECT_TRUE(changeFitsUtf16Limit(letters(600), 0, 600, "", 500));  // deleting always fits
  EXPECT_FALSE(changeFitsUtf16Limit("ab", 1, 2, "x", 0));       // range past the end
}

TEST(TextLimit, ReplacingARangeCountsUtf16Units) {
  // The text is four units long (1 + 2 + 1), so offset 4 with length 0 is a legal append, while 4
  // + 1 and 5 + 0 lie outside and give no result.
  EXPECT_EQ(replacingUtf16Range("a😊b", 1, 2, "中"), "a中b");
  EXPECT_EQ(replacingUtf16Range("a😊b", 3, 1, ""), "a😊");
  EXPECT_EQ(replacingUtf16Range("a😊b", 4, 0, "!"), "a😊b!");
  EXPECT_EQ(replacingUtf16Range("a😊b", 2, 0, "x"), "ax😊b");  // inside the pair: before it
  EXPECT_FALSE(replacingUtf16Range("a😊b", 4, 1, "x"));
  EXPECT_FALSE(replacingUtf16Range("a😊b", 5, 0, "x"));
}

TEST(TextLimit, FittingTakesWholeCharactersThatFitTheRoom) {
  struct Case {
    std::string text;
    std::string replacement;
    int64_t limit;
    std::string expected;
  };
  const std::string flags = "🇨🇳🇺🇸";  // two flags of four units each
  const Case cases[] = {
      {"", letters(40), 30, letters(30)},
      {letters(29), "xyz", 30, "x"},
      {letters(29), "中文", 30, "中"},
      {letters(29), "😊", 30, ""},          // one unit of room: no half emoji
      {letters(29), "e\u0301x", 30, ""},     // no letter without its accent
      {letters(27), flags, 30, ""},
      {letters(26), flags, 30, "🇨🇳"},
      {letters(22), "👨‍👩‍👧" + std::string("!"), 30, "👨‍👩‍👧"},  // a family is eight units
      {letters(30), "x", 30, ""},
      {letters(40), "x", 30, ""},
      {letters(40), "x", 0, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replacement);
    // The insertion goes at the end with nothing selected, so the room is the limit minus the
    // text's length: 29 of 30 leaves one unit.
    EXPECT_EQ(fittingReplacement(c.text, utf16Length(c.text), 0, c.replacement, c.limit), c.expected);
  }
  // Replacing a selection frees its room first.
  EXPECT_EQ(fittingReplacement(letters(30), 0, 10, letters(20), 30), letters(10));
  // Offset 3 lies past the two units of the text, so nothing is offered although 28 units are
  // free.
  EXPECT_EQ(fittingReplacement("ab", 3, 0, "x", 30), "");
}

TEST(TextLimit, DeleteRemovesTheWholeLastCharacter) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Several rows end in a character made of more than one code point, such as a skin tone, a flag
  // or CR LF; dropping just the last code point would leave a fragment behind.
  const Case cases[] = {
      {"", ""},
      {"a", ""},
      {"ab", "a"},
      {"a❤", "a"},
      {"a😊", "a"},
      {"a👍🏽", "a"},
      {"a👨‍👩‍👧", "a"},
      {"a🇨🇳", "a"},
      {"ae\u0301", "a"},
      {"a❤️", "a"},
      {"中文", "中"},
      {"a\r\n", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(deletingLastCharacter(c.text), c.expected);
  }
}

}  // namespace
}  // namespace qkl
