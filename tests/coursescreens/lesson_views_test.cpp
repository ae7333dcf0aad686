// The lesson list's views offscreen: the introduction header's link as the label takes it, and
// the lesson row's badge, dot and description from its counts.

#include <gtest/gtest.h>

#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLBadgeView.h"
#include "course/screens/CourseHeaderView.h"
#include "course/screens/LessonCell.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/vq/VqTypes.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

// Checks two lesson list views offscreen: a header that fills an introduction's placeholders and
// links the user's name, and a row that turns a VQCount into badge, dot and description. The row's
// counts come from this helper, which sets value and content only when they are given, so an
// absent value differs from an empty one. Both tests open an ApplicationScope before making a
// widget, because Qt widgets need a living application.
std::shared_ptr<VQCount> countOf(int32_t type, std::optional<std::string> value, std::string content = "") {
  auto count = std::make_shared<VQCount>();
  count->setKey("lesson.zyjc");
  count->setType(type);
  if (value) count->setValue(*value);
  if (!content.empty()) count->setContent(content);
  return count;
}

TEST(LessonViewsTest, HeaderLinksTheNameExceptForVisitors) {
  test::ApplicationScope app;
  auto me = std::make_shared<QKLUserInfo>();
  me->setUserId(20001);
  me->setRole(1);
  me->setNickName("N");
  me->setTag("T");
  std::unique_ptr<CourseHeaderView> header(CourseHeaderView::instantiate());
  header->setIntroduce("[tab]欢迎[name]加入", me.get());
  EXPECT_EQ(header->introLabel()->text(), QStringLiteral("       欢迎NT加入"));
  ASSERT_EQ(header->introLabel()->links().size(), 1u);
  // The tab becomes seven spaces and 欢迎 takes two characters, so the name starts at 7 + 2 = 9; N
  // and T together give the length 2.
  EXPECT_EQ(header->introLabel()->links()[0].location, 9);
  EXPECT_EQ(header->introLabel()->links()[0].length, 2);
  EXPECT_EQ(header->size(), QSize(375, 137));
  EXPECT_EQ(header->doctorImageView()->geometry(), QRect(375 - 157, 15, 142, 122));
  header->setIntroduce("", me.get());
  EXPECT_EQ(header->introLabel()->text(), QStringLiteral("       欢迎NT加入")) << "an empty text changes nothing";

  // Only the role changes on the same user, so the missing link can come from nothing else.
  me->setRole(7);
  header->setIntroduce("[tab]欢迎[name]加入", me.get());
  EXPECT_TRUE(header->introLabel()->links().empty());
}

TEST(LessonViewsTest, RowBadgeDotAndDescriptionFollowTheCounts) {
  test::ApplicationScope app;
  LessonCell cell;
  cell.descLabel()->setText(std::string("专家讲解"));
  struct Case {
    std::shared_ptr<VQCount> count;
    const char* badge;
    bool dot;
    const char* desc;
  };
  // The cases share one cell and run in order: a count without content must leave the description
  // alone, so 新课上线 stays until the last case replaces it.
  for (const Case& c : {Case{countOf(2, "120", "新课上线"), "99+", false, "新课上线"},
                        Case{countOf(2, "7"), "7", false, "新课上线"},
                        Case{countOf(1, "1"), "0", true, "新课上线"},
                        Case{countOf(0, std::nullopt), "0", false, "新课上线"},
                        Case{countOf(3, "NEW", "第二讲"), "NEW", false, "第二讲"}}) {
    cell.updateBadgeWithCount(c.count);
    EXPECT_EQ(cell.bageView()->text(), QString::fromUtf8(c.badge)) << c.badge;
    // The text 0 stands for a hidden badge. isVisibleTo works although the cell itself is never
    // shown.
    EXPECT_EQ(cell.bageView()->isVisibleTo(&cell), std::string(c.badge) != "0") << c.badge;
    EXPECT_EQ(cell.dotImage()->isVisibleTo(&cell), c.dot) << c.badge;
    EXPECT_EQ(cell.descLabel()->text(), QString::fromUtf8(c.desc)) << c.badge;
  }
  // The dot is lit first, so that prepareForReuse has something to clear.
  cell.updateBadgeWithCount(countOf(1, "1"));
  cell.prepareForReuse();
  EXPECT_FALSE(cell.dotImage()->isVisibleTo(&cell));
  EXPECT_EQ(cell.bageView()->text(), QStringLiteral("0"));
}

}  // namespace
}  // namespace qkl
