/*
 * Checks three count rules by direct calls on literal input, with no fixture: shortening a content
 * line, reading an integer from text and deciding whether a count shows.
 */
#include <gtest/gtest.h>

#include "shell/QKLCountRules.h"

namespace {

TEST(CountRulesTest, ShortContent) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
  // The 25-character row keeps 18 characters before the dots, while 19 pass whole. In the emoji
  // row 17 characters come first, so the emoji takes UTF-16 units 18 and 19 and is dropped whole,
  // not split.
  struct Case {
    std::string content;
    std::string expected;
  } cases[] = {
      {"一二三四五六七八九十一二三四五六七八九十一二三四五", "一二三四五六七八九十一二三四五六七八..."},
      {"一二三四五六七八九十一二三四五六七八九", "一二三四五六七八九十一二三四五六七八九"},
      {"语文作业：背诵\n\xE2\x80\xA2 第二行", "语文作业"},
      {"一二三四五六七八九十一二三四五六七" + emoji + "尾巴", "一二三四五六七八九十一二三四五六七..."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QKLCountRules::shortContent(c.content), c.expected) << c.content;
}

TEST(CountRulesTest, IntegerValueAndShows) {
  EXPECT_EQ(QKLCountRules::integerValue(std::string("  -3x")), -3);
  EXPECT_EQ(QKLCountRules::integerValue(std::string("abc")), 0);
  EXPECT_EQ(QKLCountRules::integerValue(std::nullopt), 0);
  // An empty value and an absent one differ here: the first shows, the second does not.
  EXPECT_TRUE(QKLCountRules::shows(*VQCount::initWithKey("k", 1, std::string(""), std::nullopt, 0)));
  EXPECT_FALSE(QKLCountRules::shows(*VQCount::initWithKey("k", 1, std::nullopt, std::nullopt, 0)));
  EXPECT_FALSE(QKLCountRules::shows(*VQCount::initWithKey("k", 2, std::string("0"), std::nullopt, 0)));
  EXPECT_FALSE(QKLCountRules::shows(*VQCount::initWithKey("k", 3, std::string(""), std::nullopt, 0)));
  EXPECT_FALSE(QKLCountRules::shows(*VQCount::initWithKey("k", 4, std::string("1"), std::nullopt, 0)));
}

}  // namespace
