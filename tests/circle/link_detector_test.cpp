/*
 * Checks that LinkDetector finds web addresses and phone numbers in a text and reports the range
 * and target of each. A table covers plain strings, and a last test covers the QKLLinkText form.
 */
#include "common/LinkDetector.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qkl {

// GoogleTest uses PrintTo in its failure messages, so a mismatch shows the range and link in
// readable form.
inline void PrintTo(const DetectedLink& link, std::ostream* out) {
  *out << "{" << link.location << ", " << link.length << ", " << link.link << "}";
}

namespace {

struct Case {
  const char* text;
  std::vector<DetectedLink> links;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.text; }

class LinkDetectorCases : public ::testing::TestWithParam<Case> {};

TEST_P(LinkDetectorCases, FindsWebAddressesAndPhoneNumbers) {
  EXPECT_EQ(LinkDetector::detect(GetParam().text), GetParam().links) << GetParam().text;
}

// A range covers the text as typed, while the link is normalised: "138 1234 5678" spans 13 units
// but gives 11 digits. In the first link case the address starts at 2, after one character and a
// space, and its 27 units leave out the closing full stop.
INSTANTIATE_TEST_SUITE_P(
    Texts, LinkDetectorCases,
    ::testing::Values(
        Case{"", {}},
        Case{"没有链接的一句话 2016-05-12 共 12345678 元", {}},
        Case{"看 https://example.org/a?b=1#c。", {{2, 27, "https://example.org/a?b=1#c"}}},
        // Ranges count UTF-16 units: the emoji before the address takes two.
        Case{"😀 www.qkl.cn/x, 好", {{3, 12, "http://www.qkl.cn/x"}}},
        Case{"(see example.com/path)", {{5, 16, "http://example.com/path"}}},
        Case{"wiki http://a.org/A_(b) end", {{5, 18, "http://a.org/A_(b)"}}},
        Case{"mail me@example.com now", {}},
        Case{"电话13812345678联系", {{2, 11, "telprompt://13812345678"}}},
        Case{"call 138 1234 5678 or 010-12345678", {{5, 13, "telprompt://13812345678"}, {22, 12, "telprompt://010-12345678"}}},
        Case{"热线400-123-4567", {{2, 12, "telprompt://400-123-4567"}}},
        Case{"+86 138 1234 5678", {{0, 17, "telprompt://+8613812345678"}}},
        Case{"order 138123456789 and v13812345678", {}},
        Case{"1.13812345678", {}}));

TEST(LinkDetectorTest, LinkTextGivesProtocolLinksAndAnEmptyListForNone) {
  QKLLinkText text;
  // A text without links gives an empty list, not a null pointer.
  EXPECT_TRUE(LinkDetector::detectLinks(text)->empty());
  text.setText("去 www.a.com 或拨 13812345678");
  auto links = LinkDetector::detectLinks(text);
  ASSERT_EQ(links->size(), 2u);
  EXPECT_EQ((*links)[0]->location(), 2);
  EXPECT_EQ((*links)[0]->length(), 9);
  EXPECT_EQ((*links)[0]->link(), "http://www.a.com");
  EXPECT_EQ((*links)[1]->link(), "telprompt://13812345678");
}

}  // namespace
}  // namespace qkl
