/*
 * Checks the account validators, the phone number finder and the pinyin conversion against fixed
 * inputs, often with a value on each side of a limit. The table-driven tests stream the quoted
 * input into the failure message, because every row shares one EXPECT line and the line number
 * would not tell which row broke. EXPECT rather than ASSERT lets the remaining rows run after a
 * failure. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "account/Password.h"
#include "account/Utils.h"

namespace qkl {
namespace {

struct Case {
  const char* text;
  bool expected;
};

TEST(UtilsTest, Passwords) {
  // Lengths from 6 to 16 pass: ABCdef0123456789 has sixteen characters, abcdefghij1234567 has
  // seventeen and fails. The row ending in a newline catches a pattern whose end anchor also
  // matches before a final line break.
  for (const Case& c : std::initializer_list<Case>{
           {"abc123", true}, {"ABCdef0123456789", true}, {"abc12", false}, {"abcdefghij1234567", false},
           {"abc 123", false}, {" abc123", false}, {"abc123\n", false}, {"abc12é", false}, {"", false}}) {
    EXPECT_EQ(Utils::isValidatePwd(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(UtilsTest, UserNames) {
  // Both strings must outlive the loop, because the rows hold only the pointers from c_str().
  const std::string thirty(30, 'a');
  const std::string thirtyOne = thirty + "b";
  for (const Case& c : std::initializer_list<Case>{{"abcdef", true},
                                                   {thirty.c_str(), true},
                                                   {thirtyOne.c_str(), false},
                                                   {"abcde", false},
                                                   {"abcdef王", false},
                                                   {"abc_def", false},
                                                   {"", false}}) {
    EXPECT_EQ(Utils::isValidateCustomName(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(UtilsTest, NickNamesCountUtf16Units) {
  // Limits are 2 and 10 UTF-16 units, not bytes: 王 is three bytes in UTF-8 but one unit, so it
  // fails alone.
  for (const Case& c : std::initializer_list<Case>{{"ab", true},
                                                   {"a", false},
                                                   {"王", false},
                                                   {"王老师", true},
                                                   {"一二三四五六七八九十", true},
                                                   {"一二三四五六七八九十一", false},
                                                   {"abcdefghijk", false},
                                                   {"Mr.Wang", false},
                                                   {"ab#", false},
                                                   {"a~b", false},
                                                   {"a`b", false},
                                                   {"a😀", true},   // 3 units
                                                   {"", false}}) {
    EXPECT_EQ(Utils::isValidateNickName(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(UtilsTest, MobilePhones) {
  for (const Case& c : std::initializer_list<Case>{{"13812345678", true},
                                                   {"+8613812345678", false},
                                                   {"1381234567", false},
                                                   {"138123456789", false},
                                                   {"23812345678", false},
                                                   {"1381234567a", false},
                                                   {"13812345678 ", false},
                                                   {"", false}}) {
    EXPECT_EQ(Utils::isValidateMobilePhone(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(UtilsTest, DetectMobilePhoneFindsFirstRun) {
  EXPECT_EQ(Utils::detectMobilePhone("请拨打13812345678或13900000000"), "13812345678");
  // Digit boundaries don't matter to the search: it skips the leading 2, takes the eleven digits
  // 13812345678 and leaves the final 9.
  EXPECT_EQ(Utils::detectMobilePhone("call 2138123456789"), "13812345678");
  EXPECT_EQ(Utils::detectMobilePhone("12345"), std::nullopt);
  EXPECT_EQ(Utils::detectMobilePhone(""), std::nullopt);
}

TEST(UtilsTest, ChineseRangeExcludesItsEnds) {
  // U+4E00 is 一, which the nickname table accepts, so the two checks do not agree on that
  // character.
  EXPECT_FALSE(Utils::containChineseCharacter("\u4E00"));
  EXPECT_FALSE(Utils::containChineseCharacter("\u9FFF"));
  EXPECT_TRUE(Utils::containChineseCharacter("a\u4E8C"));
  EXPECT_FALSE(Utils::containChineseCharacter("abc"));

  // No character breaks the rule in an empty string, so it counts as Chinese.
  EXPECT_TRUE(Utils::isChineseString(""));
  EXPECT_TRUE(Utils::isChineseString("王小明"));
  EXPECT_FALSE(Utils::isChineseString("王小明a"));
  EXPECT_FALSE(Utils::isChineseString("\u4E00"));
}

TEST(PasswordTest, KeystrokeCheck) {
  // Empty input passes here although isValidatePwd rejects it.
  EXPECT_TRUE(validatePassword(""));
  EXPECT_TRUE(validatePassword("Abc123"));
  EXPECT_FALSE(validatePassword("café"));
  EXPECT_FALSE(validatePassword("a-b"));
}

TEST(UtilsTest, PinyinWithoutToneMarks) {
  EXPECT_EQ(Utils::convertChineseToPinyin("王小明"), "wang xiao ming");
  // The space already in the input is not doubled by the one that separates syllables.
  EXPECT_EQ(Utils::convertChineseToPinyin("Li 李"), "Li li");
  EXPECT_EQ(Utils::convertChineseToPinyin("abc"), "abc");
  EXPECT_EQ(Utils::convertChineseToPinyin(""), "");
}

}  // namespace
}  // namespace qkl
