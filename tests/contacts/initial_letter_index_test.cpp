/*
 * Checks how persons are put into lettered sections and where the letters of Chinese names come
 * from. The first test runs the index over names of many kinds. The others check the pinyin table,
 * which gives a lower-case letter for one UTF-16 unit, first by sampling it against ICU's
 * transliterator and then by walking all its ideographs, U+4E00 to U+9FA5. Units tried outside
 * that range must give '#'.
 */
#include "contacts/InitialLetterIndex.h"

#include <gtest/gtest.h>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "protocol/accounts/ChinesePinyin.h"

namespace {

std::shared_ptr<QKLPerson> named(std::optional<std::string> name, int64_t userId = 0) {
  auto p = std::make_shared<QKLPerson>();
  p->setUserId(userId);
  if (name) p->setName(*name);
  return p;
}

TEST(InitialLetterIndexTest, KeysOfNamesAndTheirOrder) {
  struct Case {
    // Case counts, so "Amy" and "amy" have different keys. A single Latin letter goes under '#'
    // while a single ideograph keeps its own letter, and an empty or missing name has no key.
    std::optional<std::string> name;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {"Amy", "A"},          {"amy", "a"},        {"A", "#"},          {"7班", "7"},     {"张三", "Z"},
      {"", std::nullopt},    {std::nullopt, std::nullopt},            {"李", "L"},      {"Ωmega", "#"},
      {"😀笑", "#"},        {"é", "#"},          {"-x", "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InitialLetterIndex::keyForName(c.name), c.key) << c.name.value_or("(none)");
  }

  auto index = InitialLetterIndex::build(
      {named("Amy", 1), named("amy", 2), named("A", 3), named("7班", 4), named("张三", 5), named("", 6), named("赵六", 7)});
  // Keys sort by byte value: '#' (0x23), '7' (0x37), 'A' (0x41), 'Z' (0x5A), 'a' (0x61). The '#'
  // section comes from the one-letter name "A".
  EXPECT_EQ(index.keys, (std::vector<std::string>{"#", "7", "A", "Z", "a"}));
  ASSERT_EQ(index.groupDic["Z"].size(), 2u);
  EXPECT_EQ(index.groupDic["Z"][0]->userId(), 5) << "persons keep the order of the list";
  EXPECT_EQ(index.groupDic["Z"][1]->userId(), 7);
  size_t indexed = 0;
  for (const auto& [key, persons] : index.groupDic) indexed += persons.size();
  EXPECT_EQ(indexed, 6u) << "the nameless person is in no section";
}

// The generated table against ICU itself, for a spread of ideographs and the ends of the range.
TEST(PinyinFirstLetterTest, TheGeneratedTableAgreesWithIcuAndEndsAtU9FA5) {
  // ICU functions do nothing when handed a status that already holds a failure, so it has to start
  // as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> icu(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
  ASSERT_TRUE(U_SUCCESS(status));
  // Gives ICU's answer in the table's form: 张 becomes zhāng, then zhang, then 'z'. Upper case is
  // folded, and an empty text or a first unit that is no Latin letter becomes '#'.
  auto expected = [&](char16_t unit) {
    icu::UnicodeString text(static_cast<UChar>(unit));
    icu->transliterate(text);
    UChar first = text.length() ? text.charAt(0) : u'#';
    if (first >= u'A' && first <= u'Z') first = static_cast<UChar>(first - u'A' + u'a');
    return first >= u'a' && first <= u'z' ? static_cast<char>(first) : '#';
  };
  // Steps of 97 take 216 samples, the last of them 46 short of U+9FA5, so the end of the range is
  // checked separately below.
  for (char32_t code = 0x4E00; code <= 0x9FA5; code += 97) {
    EXPECT_EQ(qkl::pinyinFirstLetter(static_cast<char16_t>(code)), expected(static_cast<char16_t>(code))) << std::hex << static_cast<uint32_t>(code);
  }
  EXPECT_EQ(qkl::pinyinFirstLetter(0x9FA5), expected(0x9FA5));
  // The comparison above would also hold if both sides gave '#'.
  EXPECT_NE(qkl::pinyinFirstLetter(0x9FA5), '#') << "the last ideograph of the table has a reading";
  EXPECT_EQ(qkl::pinyinFirstLetter(u'张'), 'z');
  EXPECT_EQ(qkl::pinyinFirstLetter(u'王'), 'w');
  // The units just past either end of the range, the highest unit, an ASCII letter and the first
  // half of a surrogate pair.
  for (char16_t unit : {char16_t{0x9FA6}, char16_t{0xFFFF}, char16_t{0x4DFF}, char16_t{'a'}, char16_t{0xD83D}}) {
    EXPECT_EQ(qkl::pinyinFirstLetter(unit), '#') << std::hex << unsigned(unit);
  }
}

// Every ideograph of the table has a letter, the units read as two syllables too (兙 shíkè, 瓧
// shíwǎ), and the characters with several readings have the one chosen.
TEST(PinyinFirstLetterTest, EveryIdeographOfTheTableHasALetter) {
  for (char32_t code = 0x4E00; code <= 0x9FA5; ++code) {
    const char letter = qkl::pinyinFirstLetter(static_cast<char16_t>(code));
    // No pinyin syllable begins with i, u or v, so such a letter marks a wrong entry although it
    // lies between a and z.
    EXPECT_TRUE(letter >= 'a' && letter <= 'z' && letter != 'i' && letter != 'u' && letter != 'v')
        << std::hex << static_cast<uint32_t>(code) << " gives " << letter;
  }
  const std::pair<char16_t, char> rows[] = {
      {u'一', 'y'}, {u'丁', 'd'}, {u'中', 'z'}, {u'王', 'w'}, {u'李', 'l'}, {u'张', 'z'}, {u'陈', 'c'},
      {u'长', 'z'}, {u'重', 'z'}, {u'行', 'x'}, {u'曾', 'c'}, {u'单', 'd'}, {u'解', 'j'}, {u'查', 'c'},
      {u'区', 'q'}, {u'仇', 'c'}, {u'朴', 'p'}, {u'覃', 't'}, {u'龥', 'y'}, {u'兙', 's'}, {u'兡', 'b'},
      {u'嗧', 'j'}, {u'瓧', 's'}, {u'瓰', 'f'}, {u'瓱', 'm'}, {u'瓼', 'b'}, {u'甅', 'l'},
  };
  for (const auto& [unit, letter] : rows) {
    EXPECT_EQ(qkl::pinyinFirstLetter(unit), letter) << std::hex << unsigned(unit);
  }
}

}  // namespace
