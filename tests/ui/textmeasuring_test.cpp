// Text measuring: the fixed-advance path gives exactly what QTextLayout gives, over a generated
// corpus of the texts it takes; every other text goes to QTextLayout.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QRawFont>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "ui/Fonts.h"
#include "ui/QtTextMeasurer.h"
#include "ui/TextMeasuring.h"

namespace qkl {
namespace {

struct Case {
  std::string text;
  Font font;
  double maxWidth = 0;
  int maxLines = 0;
};

std::string utf8(char32_t c) {
  std::u32string one(1, c);
  return QString::fromUcs4(one.data(), 1).toStdString();
}

// "\n", spaces and anything outside printable ASCII as escapes, so a failing case can be pasted.
std::string describe(const Case& c) {
  std::string text;
  for (char32_t ch : QString::fromStdString(c.text).toStdU32String()) {
    if (ch >= 0x21 && ch < 0x7F) {
      text += static_cast<char>(ch);
    } else {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(ch));
      text += escaped;
    }
  }
  char head[160];
  std::snprintf(head, sizeof head, "size %g%s%s, width %g, lines %d: ", c.font.pointSize, c.font.bold ? " bold" : "",
                c.font.charWrap ? " charWrap" : "", c.maxWidth, c.maxLines);
  return head + text;
}

// What both corpora draw with: a seeded generator, and the font, width and line limit of a case
// (`charWrapOdds`: one case in that many breaks anywhere).
class CorpusDice {
 protected:
  explicit CorpusDice(unsigned seed) : random_(seed) {}

  int uniform(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }
  int pick(std::initializer_list<int> values) { return values.begin()[uniform(static_cast<int>(values.size()))]; }
  std::string pickText(std::initializer_list<const char*> values) {
    return values.begin()[uniform(static_cast<int>(values.size()))];
  }
  void shape(Case& c, int charWrapOdds) {
    c.font.pointSize = pick({10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 24});
    c.font.bold = uniform(3) == 0;
    c.font.charWrap = uniform(charWrapOdds) == 0;
    c.maxWidth = uniform(8) == 0 ? 0 : 20 + uniform(38000) / 100.0;
    c.maxLines = uniform(5);
  }

 private:
  std::mt19937 random_;
};

// Random texts of the fixed-advance set: ideographs the system font has, CJK punctuation and
// symbols, full-width forms, digits, date punctuation, spaces (single, in runs, ideographic) and
// line breaks, in random proportions so that some texts are mostly spaces or punctuation.
class Corpus : CorpusDice {
 public:
  Corpus() : CorpusDice(20261216) {
    const QRawFont primary = QRawFont::fromFont(qtFont(Font{}), QFontDatabase::Any);
    for (char32_t c = 0x4E00; c <= 0x9FFF; ++c) {
      if (primary.supportsCharacter(c)) ideographs_.push_back(c);
    }
    for (char32_t c = 0x3400; c <= 0x4DBF; c += 7) {
      if (primary.supportsCharacter(c)) ideographs_.push_back(c);
    }
    for (char32_t c = 0x3001; c <= 0x303F; ++c) {
      if ((c <= 0x3029 || c == 0x3030 || c >= 0x3036) && primary.supportsCharacter(c)) punctuation_.push_back(c);
    }
    for (char32_t c = 0xFF01; c <= 0xFF60; ++c) {
      if ((c <= 0xFF20 || (c >= 0xFF3B && c <= 0xFF40) || c >= 0xFF5B) && primary.supportsCharacter(c)) {
        punctuation_.push_back(c);
      }
    }
    for (char32_t c = 0xFFE0; c <= 0xFFE6; ++c) punctuation_.push_back(c);
    for (char32_t c : std::u32string_view(U"0123456789/:-.\u00B7")) ascii_.push_back(c);
  }

  Case next() {
    Case c;
    const int length = pick({0, 1, 2, 5, 12, 40, 120, 300});
    const int spaces = pick({0, 5, 15, 40});          // in percent
    const int punctuation = pick({0, 10, 30, 60});
    const int digits = pick({0, 10, 30, 60});
    const int breaks = pick({0, 0, 2, 8});
    for (int i = 0; i < length; ++i) {
      const int roll = uniform(100);
      if (roll < breaks) {
        c.text += '\n';
      } else if (uniform(100) < spaces) {
        const int run = uniform(4) == 0 ? 1 + uniform(12) : 1;
        for (int k = 0; k < run; ++k) c.text += uniform(5) == 0 ? utf8(0x3000) : " ";
      } else if (uniform(100) < punctuation) {
        c.text += utf8(punctuation_[uniform(static_cast<int>(punctuation_.size()))]);
      } else if (uniform(100) < digits) {
        c.text += utf8(ascii_[uniform(static_cast<int>(ascii_.size()))]);
      } else {
        c.text += utf8(ideographs_[uniform(static_cast<int>(ideographs_.size()))]);
      }
    }
    shape(c, 2);
    return c;
  }

 private:
  std::vector<char32_t> ideographs_;
  std::vector<char32_t> punctuation_;
  std::vector<char32_t> ascii_;
};

// Random texts mixing ideographs, CJK and ASCII punctuation, words of Latin letters (short and
// longer than a line), numbers and URLs, so that shaping items of either script meet in every
// way, pairs kern inside them, and lines break inside words and URLs.
class MixedCorpus : CorpusDice {
 public:
  MixedCorpus() : CorpusDice(20261217) {
    const QRawFont primary = QRawFont::fromFont(qtFont(Font{}), QFontDatabase::Any);
    for (char32_t c = 0x4E00; c <= 0x9FFF; c += 3) {
      if (primary.supportsCharacter(c)) ideographs_.push_back(c);
    }
  }

  Case next() {
    Case c;
    const int pieces = pick({1, 2, 4, 8, 20, 40});
    for (int i = 0; i < pieces; ++i) {
      const int roll = uniform(100);
      if (roll < 25) {
        const int length = 1 + uniform(uniform(4) == 0 ? 30 : 6);
        for (int k = 0; k < length; ++k) c.text += utf8(ideographs_[uniform(static_cast<int>(ideographs_.size()))]);
      } else if (roll < 55) {
        c.text += word(1 + uniform(uniform(5) == 0 ? 40 : 9));
      } else if (roll < 65) {
        c.text += url();
      } else if (roll < 80) {
        c.text += pickText({" ", " ", "  ", "\u3000", ", ", ". ", "\n", "，", "。", "、", "（", "）", "："});
      } else if (roll < 92) {
        c.text += std::string(1, kAscii[uniform(static_cast<int>(sizeof kAscii - 1))]);
      } else {
        c.text += std::to_string(uniform(100000));
      }
    }
    shape(c, 3);
    return c;
  }

 private:
  static constexpr char kAscii[] = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

  std::string word(int length) {
    static const char* const kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string result;
    const bool capital = uniform(3) == 0;
    for (int k = 0; k < length; ++k) result += kLetters[uniform(26) + (capital && k == 0 ? 26 : 0)];
    return result;
  }

  std::string url() {
    std::string result = pickText({"https://", "http://", "www.", ""}) + word(2 + uniform(10)) + pickText({".com", ".cn", ".edu.cn"});
    const int parts = uniform(4);
    for (int k = 0; k < parts; ++k) result += "/" + word(1 + uniform(12));
    if (uniform(2) == 0) result += "?" + word(1 + uniform(5)) + "=" + std::to_string(uniform(9999)) + "&_t=" + word(3) + "%20#top";
    return result;
  }

  std::vector<char32_t> ideographs_;
};

// Texts at the turns of the line filling: spaces before a break, at the end, wider than the line;
// empty lines; punctuation that may not start or end a line; runs of digits wider than the line;
// a line narrower than one character.
std::vector<Case> edgeCases() {
  const std::vector<std::string> texts = {
      "今天 ", "今天  \n明天", "\n", "\n\n", "\n今天", "今天\n", "今天\n\n", "   ", "今天           明天后天",
      "（今天）、明天，「后天」。", "今天，，，，，，，，，明天", "2025/12/06 13:46", "12345678901234567890123",
      "王老师·语文", "今天\u3000\u3000\u3000明天", "一 二 三 四 五 六 七 八 九 十 一 二 三 四 五 六",
      "上课认真听讲，作业书写工整，继续保持！",
      "今天在课堂上积极举手发言，和同学们一起讨论问题，表现很好，希望明天也这样努力。",
      "To: AVery Wa. T.", "报名链接：https://www.example.com/forms/activity?id=2025&from=notice#top",
      "(今天)Tom说:\"OK!\"", "老师 Tom 明天 a.b,c", "Supercalifragilisticexpialidocious",
      "中(a", "a.中.b", "[1]{x}<y>@#%~^`|\\_+*=;", "(1)、[2]；@#%&*+=?! \"3\"", "第(1)题：\"对\"'错'@3!"};
  std::vector<Case> cases;
  for (const std::string& text : texts) {
    for (double width : {0.0, 1.0, 15.5, 33.3, 60.0, 100.0, 345.0}) {
      for (bool charWrap : {false, true}) {
        for (int maxLines : {0, 1, 2}) {
          Case c{text, Font{}, width, maxLines};
          c.font.pointSize = 14;
          c.font.charWrap = charWrap;
          cases.push_back(c);
        }
      }
    }
  }
  return cases;
}

TEST(TextMeasuringTest, FixedAdvancesMeasureWhatTheLayoutMeasures) {
  test::ApplicationScope app;
  std::vector<Case> cases = edgeCases();
  Corpus corpus;
  for (int i = 0; i < 6000; ++i) cases.push_back(corpus.next());
  MixedCorpus mixed;
  for (int i = 0; i < 8000; ++i) cases.push_back(mixed.next());
  int checked = 0;
  int ligatures = 0;
  for (const Case& c : cases) {
    const std::optional<LimitedSize> fast = sizeByFixedAdvances(c.text, c.font, c.maxWidth, c.maxLines);
    // "ff", "fi" and "fl" are one glyph each: such texts take the layout.
    if (c.text.find("ff") != std::string::npos || c.text.find("fi") != std::string::npos ||
        c.text.find("fl") != std::string::npos) {
      ASSERT_FALSE(fast) << describe(c);
      ++ligatures;
      continue;
    }
    ASSERT_TRUE(fast) << describe(c);
    const LimitedSize laidOut = sizeByTextLayout(c.text, c.font, c.maxWidth, c.maxLines);
    ASSERT_EQ(fast->size, laidOut.size) << describe(c);
    ASSERT_EQ(fast->lines, laidOut.lines) << describe(c);
    ASSERT_EQ(fast->cut, laidOut.cut) << describe(c);
    ++checked;
  }
  EXPECT_EQ(checked + ligatures, static_cast<int>(cases.size()));
  EXPECT_LT(ligatures, static_cast<int>(cases.size()) / 10);
}

TEST(TextMeasuringTest, OtherTextsAndFontsTakeTheLayout) {
  test::ApplicationScope app;
  QtTextMeasurer measurer;
  const Font system{};
  struct Other {
    std::string text;
    Font font;
  };
  const std::vector<Other> others = {
      {"老师office", system},              // "ffi" is one glyph
      {"ＡＢ", system},                      // full-width letters are Latin
      {"今天😀", system},                    // emoji, and a surrogate pair
      {"\xF0\xA0\x80\x80", system},          // an ideograph beyond the BMP
      {"今天\t明天", system},                // tab
      {"今天\r\n", system},                  // control
      {"שלום", system},                      // right to left
      {"今\u0301天", system},                // combining mark
      {"今\u302A天", system},                // combining ideographic tone mark
      {"〳〵", system},                      // the kana repeat mark joins its halves
      {"今天\u00A0明天", system},            // no-break space
      {"今天\u2019", system},               // curly quote: not proven
      {"\xE4\xBB", system},                  // cut UTF-8
      {"\xC0\xAF", system},                  // overlong UTF-8
      {"今天", Font{"Noto Serif CJK SC", 14, false, false}},  // not the system font
  };
  for (const Other& other : others) {
    EXPECT_FALSE(sizeByFixedAdvances(other.text, other.font, 100, 0)) << other.text;
    EXPECT_EQ(measurer.sizeOfTextInLines(other.text, other.font, 100, 2), sizeByTextLayout(other.text, other.font, 100, 2))
        << other.text;
  }
  const std::string fast = "上课认真听讲，作业书写工整，继续保持！";
  EXPECT_EQ(measurer.sizeOfTextInLines(fast, system, 100, 2), *sizeByFixedAdvances(fast, system, 100, 2));
  EXPECT_EQ(measurer.sizeOfText("", system, 100), (Size{0, 0}));
}

TEST(TextMeasuringTest, ThreadsMeasureAlike) {
  test::ApplicationScope app;
  Corpus corpus;
  MixedCorpus mixed;
  std::vector<Case> cases;
  for (int i = 0; i < 300; ++i) cases.push_back(i % 2 == 0 ? corpus.next() : mixed.next());
  QtTextMeasurer measurer;
  std::vector<LimitedSize> expected;
  for (const Case& c : cases) expected.push_back(sizeByTextLayout(c.text, c.font, c.maxWidth, c.maxLines));
  std::vector<std::vector<LimitedSize>> measured(3);
  std::vector<std::thread> threads;
  for (auto& results : measured) {
    threads.emplace_back([&cases, &measurer, &results] {
      for (const Case& c : cases) results.push_back(measurer.sizeOfTextInLines(c.text, c.font, c.maxWidth, c.maxLines));
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& results : measured) {
    ASSERT_EQ(results.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(results[i], expected[i]) << describe(cases[i]);
  }
}

}  // namespace
}  // namespace qkl
