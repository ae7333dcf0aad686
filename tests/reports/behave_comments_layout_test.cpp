/*
 * Checks that the comment footer's height is the sum of the pieces it draws, with a measurer and a
 * date format whose results are fixed, so sizes can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "ReportsTesting.h"
#include "platform/FixedTextMeasurer.h"
#include "reports/BehaveCommentsLayout.h"

namespace {

std::shared_ptr<QKLPerformanceReportComment> comment(std::string content, std::string nick, std::optional<std::string> tag) {
  auto made = std::make_shared<QKLPerformanceReportComment>();
  auto author = std::make_shared<QKLUserInfo>();
  author->setNickName(std::move(nick));
  if (tag) author->setTag(*tag);
  made->setCreaterInfo(author);
  made->setContent(std::move(content));
  made->setTimestamp(1700000000);
  return made;
}

// Every unit 10 points wide, every line 20 high: on a 230-point footer the content is 200 wide,
// 20 units a line.
TEST(BehaveCommentsLayout, HeightIsTheSumOfTheDrawnPieces) {
  const qkl::FixedTextMeasurer measurer(10, 20);
  const qkl::DateFormatter dates("yyyy/MM/dd HH:mm", "zh_CN", "Asia/Shanghai");
  std::vector<std::shared_ptr<QKLPerformanceReportComment>> none;
  EXPECT_EQ(qkl::BehaveCommentsLayout::make(&none, 230, measurer, dates).height, 5);
  EXPECT_EQ(qkl::BehaveCommentsLayout::make(nullptr, 230, measurer, dates).height, 5);

  // The second content is 25 units at 20 a line, so it wraps to two lines and is 40 high.
  std::vector<std::shared_ptr<QKLPerformanceReportComment>> two{
      comment("上课认真", "王老师", std::string("(班主任)")), comment(std::string(25, 'x'), "李老师", std::nullopt)};
  auto layout = qkl::BehaveCommentsLayout::make(&two, 230, measurer, dates);
  // 5 + (20 + 3 + 20 + 13) + 13.5 + (20 + 3 + 40 + 13)
  EXPECT_DOUBLE_EQ(layout.height, 5 + 56 + 13.5 + 76);
  ASSERT_EQ(layout.comments.size(), 2u);
  const auto& first = layout.comments[0];
  EXPECT_EQ(first.author, "王老师(班主任)");
  // The timestamp 1700000000 is 22:13 UTC on 14 November 2023, which is already the next morning
  // in Shanghai, 8 hours ahead.
  EXPECT_EQ(first.date, "2023/11/15 06:13");
  EXPECT_DOUBLE_EQ(first.dotRect.x, 15 + first.authorRect.width + 3);
  EXPECT_TRUE(first.separator);
  // The separator sits right under the first comment at 61 and takes 13.5, so the second starts at
  // 74.5 and the footer ends at 150.5.
  EXPECT_DOUBLE_EQ(first.separatorRect.y, 5 + 56);
  EXPECT_FALSE(layout.comments[1].separator);
  EXPECT_DOUBLE_EQ(layout.comments[1].contentRect.height, 40);
  EXPECT_DOUBLE_EQ(layout.comments[1].contentRect.y + 40 + 13, layout.height);
}

}  // namespace
