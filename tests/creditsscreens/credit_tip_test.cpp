// The credit tip offscreen: it fades in and out over its host and goes, two at once each on its
// own, and one whose animation is stopped early goes all the same.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QTest>

#include "credits/screens/CreditTip.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/UiTestSupport.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Follows credit tips from showTip, which makes each one a visible child of its host, through
// their fades to their removal. The tests count the CreditTip children still on the host, after
// pending work and deletions have run. app_ is declared before host_, because a widget needs the
// application from its creation to its end.
class CreditTipTest : public ::testing::Test {
 protected:
  int tips() {
    test::settle();
    // deleteLater only posts an event, which may wait for an outer event loop. Sending it by hand
    // keeps a finished tip from being counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return static_cast<int>(host_.findChildren<CreditTip*>().size());
  }

  test::ApplicationScope app_;
  QWidget host_;
};

TEST_F(CreditTipTest, TwoTipsFadeOnTheirOwnAndGo) {
  host_.resize(375, 667);
  host_.show();
  EXPECT_EQ(CreditTip::showTip("发表评论 +2 积分", nullptr), nullptr);
  CreditTip* first = CreditTip::showTip("发表评论 +2 积分", &host_);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->geometry(), QRect(16, 279, 343, 48));
  EXPECT_EQ(first->titleLabel()->text(), QStringLiteral("发表评论 +2 积分"));
  EXPECT_LT(first->iconView()->geometry().right(), first->titleLabel()->x());
  EXPECT_EQ(first->opacity(), 0);
  QTest::qWait(500);
  CreditTip* second = CreditTip::showTip("点赞 +1 积分", &host_);
  ASSERT_TRUE(second);
  EXPECT_EQ(tips(), 2);
  EXPECT_GT(first->opacity(), 0.9) << "shown fully between the fades";
  // This wait ends 300 ms after the first tip's time and 200 ms before the second's, which started
  // 500 ms later. The 700 ms below carry the second 500 ms past its end.
  QTest::qWait(CreditTip::kDurationMs - 500 + 300);
  test::settle();
  EXPECT_EQ(tips(), 1) << "the first went at its end, the second stays";
  QTest::qWait(700);
  test::settle();
  EXPECT_EQ(tips(), 0);
}

TEST_F(CreditTipTest, AnInterruptedTipGoesAllTheSame) {
  host_.resize(375, 667);
  CreditTip* tip = CreditTip::showTip("", &host_);
  ASSERT_TRUE(tip);
  auto* animation = tip->findChild<QPropertyAnimation*>();
  ASSERT_TRUE(animation);
  // Stopping early makes Qt report a state change but not finished, so the removal cannot hang on
  // finished alone.
  animation->stop();
  test::settle();
  EXPECT_EQ(tips(), 0);
}

TEST_F(CreditTipTest, ATipShowsOverAScreenPresentedOverTheRoot) {
  Window window;
  window.resize(375, 667);
  window.setRootViewController(std::make_shared<ViewController>());
  window.show();
  auto root = window.rootViewController();
  auto presented = std::make_shared<ViewController>();
  root->presentViewController(presented, false);
  test::settle();
  ASSERT_TRUE(presented->view()->isVisible());
  CreditTip* tip = CreditTip::showTip("发表评论成功，奖励2朵小红花");
  ASSERT_TRUE(tip);
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->geometry(), QRect(16, 279, 343, 48));
  // Qt keeps child widgets in stacking order, so the last child is the topmost.
  EXPECT_EQ(window.children().last(), tip) << "stacked above the presented screen";
}

}  // namespace
}  // namespace qkl
