// The buy guide over a list: it covers its host as the host changes size, and its button runs
// the list's action, or nothing without one; offscreen.

#include <gtest/gtest.h>

#include "common/screens/QKLPayGuide.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/UiTestSupport.h"
#include "ui/View.h"

namespace qkl {
namespace {

TEST(PayGuideTest, CoversItsHostAndRunsTheBuyAction) {
  test::application();
  View host;
  host.resize(375, 600);
  int bought = 0;
  auto* guide = QKLPayGuide::initWithTitle("您尚未开通澜汀卡服务", "开通后即可查看班级通知", [&bought] { ++bought; });
  guide->setParent(&host);
  host.show();
  test::settle();
  EXPECT_EQ(guide->geometry(), QRect(0, 0, 375, 600));
  host.resize(320, 480);
  test::settle();
  EXPECT_EQ(guide->geometry(), QRect(0, 0, 320, 480)) << "follows the host";
  EXPECT_EQ(guide->titleLable()->text(), QStringLiteral("您尚未开通澜汀卡服务"));
  guide->buyButton()->click();
  EXPECT_EQ(bought, 1);

  auto* idle = QKLPayGuide::initWithTitle("标题", "副标题", nullptr);
  idle->setParent(&host);
  idle->buyButton()->click();  // nothing to run, nothing happens
  EXPECT_EQ(bought, 1);
}

}  // namespace
}  // namespace qkl
