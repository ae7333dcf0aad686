/*
 * Checks the small calculations behind common views: tip positions, badges, percentages, thumbnail
 * addresses, scroll loading, text sizes and cell lines. The functions take plain numbers and
 * strings and return values, so no view is needed and results can be compared directly. Text
 * measuring goes through a measurer with fixed unit sizes, which keeps the expected sizes
 * independent of installed fonts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/BadgeCount.h"
#include "common/InfiniteScrollRule.h"
#include "common/RatioTitle.h"
#include "common/SizeFit.h"
#include "common/ThumbnailUrl.h"
#include "common/TipLayout.h"
#include "platform/FixedTextMeasurer.h"

namespace qkl {
namespace {

TEST(TipLayoutTest, GroupTopIsNeverBelowNinetyAndTheButtonSitsLower) {
  // 90 is a ceiling for the first top: the tall view gets exactly 90, and the short one below
  // starts at 16. Items follow with a gap of 3, as in 16 + 20 + 3 = 39.
  EXPECT_EQ(tipViewTops(600, {40}), std::vector<double>{90});
  EXPECT_EQ(tipViewTops(100, {20, 30}), (std::vector<double>{16, 39}));
  // Image 50, text 20, button 30: the button comes 8 points after the text.
  EXPECT_EQ(tipViewTops(400, {50, 20, 30}, 2), (std::vector<double>{90, 143, 171}));
  EXPECT_TRUE(tipViewTops(400, {}).empty());
}

TEST(TipLayoutTest, TablePlacementFillsShortTablesWithANonNegativeFooter) {
  // The arguments are view, header and content height. Below the header 194 - 44 = 150 points
  // remain, less than the minimum of 200, so the tip gets 200 and the footer makes up what the
  // content lacks: 44 + 200 - 100 = 144.
  TableTipPlacement low = tableTipPlacement(194, 44, 100);
  EXPECT_EQ(low.y, 44);
  EXPECT_EQ(low.height, 200);
  EXPECT_EQ(low.footerHeight, 144);

  // 444 - 44 = 400 is enough room, so no footer is asked for at all, which differs from a footer
  // of 0.
  TableTipPlacement tall = tableTipPlacement(444, 44, 100);
  EXPECT_EQ(tall.height, 400);
  EXPECT_FALSE(tall.footerHeight);

  // Content taller than header + 200 would ask for a negative footer.
  EXPECT_EQ(tableTipPlacement(150, 0, 900).footerHeight, 0);
}

TEST(TipLayoutTest, TextTipDurationGrowsWithTheTextUpToThirtyUnits) {
  // Each unit counts 0.175: 4 give 0.7 and 30 give 5.25, the upper limit. Chinese and Latin
  // characters weigh the same.
  EXPECT_NEAR(textTipDuration("四个字符"), 0.7, 1e-6);
  EXPECT_NEAR(textTipDuration(std::string(30, 'a')), 5.25, 1e-6);
  EXPECT_NEAR(textTipDuration(std::string(100, 'a')), 5.25, 1e-6);
  EXPECT_NEAR(textTipDuration("ab"), 0.35, 1e-6);
  EXPECT_EQ(textTipDuration(""), 0);
}

TEST(BadgeCountTest, EachCountTypeUpdatesDotAndBadge) {
  struct Case {
    int32_t type;
    std::optional<std::string> value;
    BadgeUpdate update;
  };
  // Type 1 clears the dot for the value "0". Type 2 reads a number, shows 99+ above 99 and takes
  // "abc" as 0. Type 3 shows its text as it is. A missing value under types 1 and 3, an empty one
  // under type 3 and the unlisted type 9 all give a dot with "0". A nullopt in the update means
  // that no dot state is given.
  const Case cases[] = {
      {1, "0", {false, "0"}},       {1, std::nullopt, {true, "0"}}, {2, "99", {std::nullopt, "99"}},
      {2, "100", {std::nullopt, "99+"}}, {2, "0", {std::nullopt, "0"}}, {2, "abc", {std::nullopt, "0"}},
      {3, "新", {std::nullopt, "新"}}, {3, "", {true, "0"}},          {3, std::nullopt, {true, "0"}},
      {9, "5", {true, "0"}},
  };
  for (const Case& c : cases) {
    VQCount count;
    count.setKey("profile_x");
    count.setType(c.type);
    if (c.value) count.setValue(c.value);
    EXPECT_EQ(badgeUpdateForCount(count), c.update) << c.type << " " << c.value.value_or("(nil)");
  }
}

TEST(RatioTitleTest, RaisesToTheNextHundredthThenDropsDecimals) {
  // As a percentage this is 12.341, raised to 12.35 and cut to 12. For 0.99999, 99.999 rises to
  // 100.00, so the result is 100% and not 99%.
  EXPECT_EQ(ratioTitle(0.12341), "12%");
  EXPECT_EQ(ratioTitle(0.99999), "100%");
  EXPECT_EQ(ratioTitle(0.5), "50%");
  EXPECT_EQ(ratioTitle(0), "0%");
}

TEST(ThumbnailUrlTest, OnlyPlainHttpAddressesOfTheResizingHostsGetASuffix) {
  ObjectStorageConfig config;
  config.endpoint = "http://oss.example.cn:8082";
  config.imageBucket = "img";
  config.avatarBucket = "avatar";
  const ImageHosts hosts = ImageHosts::fromObjectStorage(config);
  // The host is the bucket in front of the endpoint without its scheme. The port stays, so
  // addresses must carry it to match.
  EXPECT_EQ(hosts.imageHost, "img.oss.example.cn:8082");

  EXPECT_EQ(thumbnailUrlWithOriginUrl("http://img.oss.example.cn:8082/a.jpg", 60, 60, 2, hosts),
            "http://img.oss.example.cn:8082/a.jpg@60h_60w_1e_1c_1o_100Q_2x.jpg");
  // The arguments are width then height, while the suffix puts height first. 45.6 becomes 46.
  EXPECT_EQ(thumbnailUrlWithOriginUrl("http://avatar.oss.example.cn:8082/u.jpg", 80, 45.6, 3, hosts),
            "http://avatar.oss.example.cn:8082/u.jpg@46h_80w_1e_1c_1o_100Q_3x.jpg");
  EXPECT_EQ(thumbnailUrlWithOriginUrl("https://img.oss.example.cn:8082/a.jpg", 60, 60, 2, hosts),
            "https://img.oss.example.cn:8082/a.jpg");
  EXPECT_EQ(thumbnailUrlWithOriginUrl("http://other.cn/a.jpg", 60, 60, 2, hosts), "http://other.cn/a.jpg");
  EXPECT_EQ(thumbnailUrlWithOriginUrl("", 60, 60, 2, hosts), std::nullopt);
  // The suffix takes a whole scale: 1.5 gives 1x.
  EXPECT_EQ(getOSSImgUrlStrWithWidth("http://img.oss.example.cn:8082/a.jpg", 100, 50, 1.5f, hosts),
            "http://img.oss.example.cn:8082/a.jpg@50h_100w_1e_1c_1o_100Q_1x.jpg");
  EXPECT_EQ(getOSSImgUrlStrWithWidth("", 1, 1, 1, hosts), std::nullopt);
  // No buckets configured: nothing resizes.
  EXPECT_FALSE(ImageHosts::fromObjectStorage(ObjectStorageConfig{}).resizes("http://.a.jpg"));
}

TEST(InfiniteScrollRuleTest, LoadsWithinTwoPointsOfTheEndWhenIdle) {
  // 498 + 500 = 998 is exactly 2 short of 1000 and loads; 497 is one point too early. Either flag
  // blocks loading even beyond the end.
  EXPECT_TRUE(shouldBeginLoadMore(498, 500, 1000, false, false));
  EXPECT_FALSE(shouldBeginLoadMore(497, 500, 1000, false, false));
  EXPECT_FALSE(shouldBeginLoadMore(600, 500, 1000, true, false));
  EXPECT_FALSE(shouldBeginLoadMore(600, 500, 1000, false, true));
}

TEST(SizeFitTest, WrapsToTheConstrainedWidthAndCutsToTheLineLimit) {
  FixedTextMeasurer measurer(10, 20);
  const Font font{"", 14, false};
  // 25 units in 100 points: 3 lines, cut to 2.
  EXPECT_EQ(sizeFitText(measurer, std::string(25, 'a'), font, {100, kUnbounded}, 2), (Size{100, 40}));
  // A line limit of 0 means no limit. Below, the height bound of 30 cuts the 60 points instead,
  // even through the middle of a line.
  EXPECT_EQ(sizeFitText(measurer, std::string(25, 'a'), font, {100, kUnbounded}, 0), (Size{100, 60}));
  EXPECT_EQ(sizeFitText(measurer, "短", font, {kUnbounded, kUnbounded}, 4), (Size{10, 20}));
  EXPECT_EQ(sizeFitText(measurer, std::string(25, 'a'), font, {100, 30}, 0), (Size{100, 30}));
  EXPECT_EQ(sizeFitText(measurer, "", font, {100, 30}, 0), (Size{0, 0}));
}

}  // namespace
}  // namespace qkl

#include "common/PlainCellLines.h"

namespace qkl {
namespace {

// A pair holds the top and the bottom line of a row. With section lines and 3 rows, row 0 gets a
// full top line, rows 0 and 1 an indented bottom line, and row 2 a full bottom line. Rows after
// the first have no top line, so a border is not drawn twice.
TEST(PlainCellLinesTest, SectionLinesCloseTheSectionAndRowsArePartedFromTheLeftSpace) {
  using L = CellLine;
  struct Case {
    int row, count;
    bool section;
    PlainCellLines lines;
  };
  const Case cases[] = {
      {0, 1, true, {L::kFullWidth, L::kFullWidth}}, {0, 1, false, {L::kNone, L::kNone}},
      {0, 3, true, {L::kFullWidth, L::kFromLeftSpace}}, {0, 3, false, {L::kNone, L::kFromLeftSpace}},
      {1, 3, true, {L::kNone, L::kFromLeftSpace}},      {2, 3, true, {L::kNone, L::kFullWidth}},
      {2, 3, false, {L::kNone, L::kNone}},
  };
  for (const Case& c : cases) EXPECT_EQ(plainCellLines(c.row, c.count, c.section), c.lines) << c.row << "/" << c.count;
}

}  // namespace
}  // namespace qkl
