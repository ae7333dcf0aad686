// The one-time feature guide: once per key and version, its steps, its hole and where it puts
// its picture and button; offscreen.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/screens/FeatureGuideView.h"
#include "platform/UserDefaults.h"
#include "ui/Button.h"
#include "ui/UiTestSupport.h"
#include "ui/View.h"

namespace qkl {
namespace {

// Shows feature guides over a host view and checks when they appear, how they step on and where
// their parts lie. Each test has a temporary defaults file, so what one test records as shown
// cannot hide a guide in another. The helpers build the steps and show them on the host. A guide
// is then advanced by its button or a tap, or dismissed through the host, and the events are
// settled before the host goes.
class FeatureGuideTest : public ::testing::Test {
 protected:
  FeatureGuideTest() {
    host_.resize(375, 667);
    host_.show();
    test::settle();
  }

  // Needs the temporary directory, and is called while the members are being built, so the
  // directory has to be declared before the defaults.
  std::filesystem::path defaultsFile() const { return std::filesystem::path(dir_.path().toStdString()) / "defaults.json"; }

  FeatureGuideView* show(std::vector<FeatureGuideItem> items, const std::string& key = "noticeController_title",
                         const std::string& version = "4.1.0") {
    return FeatureGuideView::showGuideViewWithItems(std::move(items), &host_, key, version, defaults_);
  }

  static FeatureGuideItem square(QRectF rect, std::string title = "我知道了") {
    return FeatureGuideItem::withRect(rect, 23, {}, "txt_feature_notice_4.1.png", QString::fromStdString(title));
  }

  // Members are built in this order and destroyed in reverse: the application has to exist before
  // the host widget and outlive it.
  test::ApplicationScope app_;
  QTemporaryDir dir_;
  UserDefaults defaults_{defaultsFile()};
  View host_;
};

TEST_F(FeatureGuideTest, ShowsOncePerKeyAndVersionAndRemembersItAcrossRuns) {
  EXPECT_EQ(show({}), nullptr) << "no items: nothing shown, nothing recorded";
  // Without a host view nothing is shown, even with a valid step.
  EXPECT_EQ(FeatureGuideView::showGuideViewWithItems({square({0, 0, 46, 46})}, nullptr, "k", "1", defaults_), nullptr);
  EXPECT_FALSE(FeatureGuideView::hasShownFeatureGuide(defaults_, "noticeController_title", "4.1.0"));

  FeatureGuideView* guide = show({square({0, 0, 46, 46})});
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(FeatureGuideView::guideOnView(&host_), guide);
  EXPECT_TRUE(guide->isVisible());
  EXPECT_EQ(show({square({0, 0, 46, 46})}), nullptr) << "the same key and version shows once";
  EXPECT_NE(show({square({0, 0, 46, 46})}, "classcircle_collection_all", ""), nullptr) << "another key shows too";
  FeatureGuideView::dismissFeatureGuideViewOnView(&host_);
  test::settle();
  EXPECT_EQ(FeatureGuideView::guideOnView(&host_), nullptr);

  // A second object on the same file stands for the next run: it can know of the guides only
  // through what was written there. An empty version is recorded like any other.
  UserDefaults reread(defaultsFile());
  EXPECT_TRUE(FeatureGuideView::hasShownFeatureGuide(reread, "noticeController_title", "4.1.0"));
  EXPECT_TRUE(FeatureGuideView::hasShownFeatureGuide(reread, "classcircle_collection_all", ""));
  EXPECT_FALSE(FeatureGuideView::hasShownFeatureGuide(reread, "noticeController_title", "4.2.0"))
      << "a newer version of a guide shows again";
  EXPECT_NE(FeatureGuideView::showGuideViewWithItems({square({0, 0, 46, 46})}, &host_, "noticeController_title", "4.2.0", reread),
            nullptr);
}

TEST_F(FeatureGuideTest, StepsGoOnWithTheButtonOrATapAndTheLastRemovesTheOverlayOnce) {
  // Two steps, each with its own button title. The button leads from the first to the second
  // without running the dismiss block.
  FeatureGuideView* guide = show({square({10, 10, 46, 46}, "下一步"), square({300, 600, 46, 46})});
  ASSERT_NE(guide, nullptr);
  int dismissed = 0;
  guide->setDismissBlock([&dismissed] { ++dismissed; });
  EXPECT_EQ(guide->actionButton()->title(), "下一步");

  guide->actionButton()->click();
  EXPECT_EQ(guide->currentIndex(), 1);
  EXPECT_EQ(guide->actionButton()->title(), "我知道了");
  EXPECT_EQ(guide->focusRect(), QRectF(300, 600, 46, 46));

  // The tap lands far from both the hole and the button: any place on the overlay moves it on, and
  // on the last step that closes it. The block has run by the time the click returns.
  QTest::mouseClick(guide, Qt::LeftButton, {}, QPoint(5, 300));
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(FeatureGuideView::guideOnView(&host_), nullptr);
  // With no guide left on the host this does nothing, and the block is not run again.
  FeatureGuideView::dismissFeatureGuideViewOnView(&host_);
  EXPECT_EQ(dismissed, 1) << "the dismiss block runs once";
  test::settle();
}

TEST_F(FeatureGuideTest, HoleFollowsTheFocusViewAndTheHostAndTheInsets) {
  View bar(&host_);
  bar.setGeometry(0, 20, 375, 44);
  View button(&bar);
  button.setGeometry(320, 4, 40, 36);
  bar.show();
  FeatureGuideView* guide = show({FeatureGuideItem::withView(&button, 18, EdgeInsets{-2, -3, -2, -3},
                                                             "txt_feature_post_activity_4.1.png", "我知道了")});
  ASSERT_NE(guide, nullptr);
  // The button lies at (320, 4) in a bar at (0, 20), so at (320, 24) in the host. Insets of -2 and
  // -3 give x = 317, y = 22, a width of 40 + 6 and a height of 36 + 4.
  EXPECT_EQ(guide->focusRect(), QRectF(317, 22, 46, 40)) << "negative insets grow the view's rectangle";

  // The guide is not told of the move. After the host is resized and events have run, the hole has
  // followed the bar by 80 points, from 22 to 102.
  bar.move(0, 100);
  host_.resize(400, 700);
  test::settle();
  EXPECT_EQ(guide->geometry(), QRect(0, 0, 400, 700));
  EXPECT_EQ(guide->focusRect(), QRectF(317, 102, 46, 40));
  // The guide was given a pointer to the local button, so it is taken down before the button is
  // destroyed.
  FeatureGuideView::dismissFeatureGuideViewOnView(&host_);
  test::settle();
}

TEST_F(FeatureGuideTest, ButtonGoesOnTheSideOfTheHoleWithMoreRoom) {
  struct Case {
    QRectF focus;
    // The host is 667 high. A hole from 20 to 66 has 601 points below it; one from 600 to 646 has
    // 21 below and 600 above.
    bool below;
  } cases[] = {{{164, 20, 46, 46}, true}, {{300, 600, 46, 46}, false}};
  std::string version = "a";
  for (const Case& c : cases) {
    // A key and version show once, so each case needs a version of its own; with the same one the
    // second guide would be null.
    version += "a";
    FeatureGuideView* guide = show({square(c.focus)}, "placement", version);
    ASSERT_NE(guide, nullptr);
    const QRect button = guide->actionButton()->geometry();
    if (c.below) {
      EXPECT_GT(button.top(), c.focus.bottom());
    } else {
      EXPECT_LT(button.bottom(), c.focus.top());
    }
    EXPECT_TRUE(guide->rect().contains(button)) << "the button stays inside the overlay";
    FeatureGuideView::dismissFeatureGuideViewOnView(&host_);
    test::settle();
  }
}

}  // namespace
}  // namespace qkl
