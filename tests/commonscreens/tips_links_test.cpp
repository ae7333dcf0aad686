// Tip overlays on tables and views, link taps on the rich-text label, avatar taps; offscreen.

#include <gtest/gtest.h>

#include <QTest>

#include "common/LinkNavigator.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLFooterView.h"
#include "common/screens/QNLoadingLabel.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLAvatar.h"
#include "common/screens/ViewTips.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {

// Named as the session list so the avatar recognises it.
class QKLSessionListViewController : public ViewController {};

namespace {

// No test raises rows above 0, so the table under test holds no cells and only its footer and the
// tip change.
class NoRows : public TableViewDataSource {
 public:
  int rows = 0;
  int numberOfRows(TableView&, int) override { return rows; }
  TableViewCell* cellForRow(TableView& table, const IndexPath&) override { return new TableViewCell(); }
};

// Plays both shared roles at once, so one object shows which links were opened and which events
// were recorded, each in order. The event parameters are dropped because the tests compare ids
// only.
class Recorder : public LinkNavigator, public StatisticRecorder {
 public:
  void openURL(const std::string& url) override { opened.push_back(url); }
  void event(const std::string& id, const std::map<std::string, std::string>&) override { events.push_back(id); }
  std::vector<std::string> opened;
  std::vector<std::string> events;
};

class TipsTest : public ::testing::Test {
 protected:
  // The height of 150 is deliberately below the 200 that a tip takes at least, which is what
  // brings in the filler footer in the first test.
  void SetUp() override {
    table_.resize(375, 150);
    table_.setDataSource(&rows_);
    table_.show();
    test::settle();
  }
  void TearDown() override { table_.setDataSource(nullptr); }

  // Declared first so that it is constructed before the table widget and destroyed after it, since
  // Qt needs an application object for as long as widgets exist.
  test::ApplicationScope app_;
  NoRows rows_;
  TableView table_;
};

TEST_F(TipsTest, ALowTableGetsAFillerFooterAndDismissPutsBackItsOwnFooter) {
  auto* own = new View;
  own->resize(375, 30);
  table_.setTableFooterView(own);
  showTip(&table_, QStringLiteral("暂无通知"), std::nullopt);
  QNTipView* tip = tipView(&table_);
  ASSERT_NE(tip, nullptr);
  // The table is only 150 high, yet the tip gets 200; with the table at 400 further down the tip
  // takes the full 400.
  EXPECT_EQ(tip->geometry(), QRect(0, 0, 375, 200));
  ASSERT_NE(table_.tableFooterView(), own);
  EXPECT_GE(table_.tableFooterView()->height(), 0);
  // A second show keeps the footer remembered first.
  showTip(&table_, QStringLiteral("暂无通知"), std::nullopt);
  // By now the table's current footer is the filler, so remembering it again would make the
  // dismissal restore the filler and lose the real footer.
  EXPECT_EQ(originalFooter(&table_), own);

  dismissTip(&table_);
  EXPECT_EQ(table_.tableFooterView(), own);
  // Dismissing hides the tip without deleting it, and the same pointer is used again after the
  // next show.
  EXPECT_FALSE(tip->isVisible());

  // Tall enough: no filler, the tip fills the table.
  table_.resize(375, 400);
  showTip(&table_, QStringLiteral("暂无通知"), std::nullopt);
  EXPECT_EQ(tip->geometry(), QRect(0, 0, 375, 400));
  EXPECT_EQ(table_.tableFooterView(), own);
  dismissTip(&table_);
  // No filler was installed this time, so the dismissal must leave the footer as it stands.
  EXPECT_EQ(table_.tableFooterView(), own);
}

TEST_F(TipsTest, ShowsRebuildTheViewsAndOperationsWithoutATipDoNothing) {
  View plain;
  plain.resize(375, 600);
  // Neither setter creates a tip on its own; only a show does, so a button or subtitle set too
  // early is dropped and tipView stays null.
  setActionTitle(&plain, QStringLiteral("重试"), [] {});
  setSubTitle(&plain, QStringLiteral("x"));
  EXPECT_EQ(tipView(&plain), nullptr);

  int retries = 0;
  showTip(&plain, QStringLiteral("加载失败"), std::string("placeholder"));
  setActionTitle(&plain, QStringLiteral("重试"), [&retries] { ++retries; });
  // This pointer is used through all the shows that follow: they rebuild the content inside one
  // tip view and do not replace the view itself.
  QNTipView* tip = tipView(&plain);
  ASSERT_NE(tip->actionButton(), nullptr);
  tip->actionButton()->click();
  EXPECT_EQ(retries, 1);
  showTip(&plain, QStringLiteral("加载失败"), std::nullopt);
  // The action belongs to one show only, so a caller that wants the button again must call
  // setActionTitle after each showTip.
  EXPECT_EQ(tip->actionButton(), nullptr) << "a second show drops the button";

  showOverlayTip(&plain, QStringLiteral("空"), Image::named("placeholder"));
  // The subtitle is set between two overlay shows and must survive the second one, unlike the
  // button above. Switching to the loading state then clears it but keeps the picture.
  setSubTitle(&plain, QStringLiteral("下拉刷新"));
  showOverlayTip(&plain, QStringLiteral("空"), Image::named("placeholder"));
  EXPECT_EQ(tip->subTip, QStringLiteral("下拉刷新"));
  showOverlayLoading(&plain, QStringLiteral("加载中..."));
  EXPECT_FALSE(tip->image.isNull()) << "the picture stays above the loading line";
  EXPECT_FALSE(tip->subTip);
  // The order matters here: the picture comes first and the loading label second, with no title or
  // subtitle left over.
  std::vector<QWidget*> views = tip->layoutViews();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[1], tip->loadingLabel());
}

TEST(LoadingLabelTest, IndicatorAndTextAreCentredTogetherThreePointsApart) {
  test::application();
  QNLoadingLabel label;
  label.setText(QStringLiteral("加载中..."));
  label.setTextColor(Qt::black);
  label.resize(300, 40);
  label.show();
  test::settle();
  const QRect spinner = label.activityRect();
  const QRect text = label.textRect();
  // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a spinner ending at
  // pixel 19 and a text starting at 23 leave 23 - 19 - 1 = 3 points between them.
  EXPECT_NEAR(text.left() - spinner.right() - 1, 3, 1);
  // Compares the left margin with the right one: a text whose last pixel is 199 leaves 300 - 199 -
  // 1 = 100 points, so the spinner should start near 100. The tolerance of 2 absorbs rounding.
  EXPECT_NEAR(spinner.left() - 0, 300 - text.right() - 1, 2) << "the group is centred";
  EXPECT_EQ(spinner.size(), QSize(20, 20));
  EXPECT_GT(text.width(), 0);
  EXPECT_TRUE(label.findChildren<QWidget*>().isEmpty()) << "the indicator and the text are drawn by the label";
  // With no child widget holding the text, the accessible name is the way a screen reader gets at
  // it, so it has to follow setText.
  EXPECT_EQ(label.accessibleName(), QStringLiteral("加载中...")) << "a screen reader reads the drawn text";
  EXPECT_EQ(QKLFooterView::heightOfViews(true), 114);
  EXPECT_EQ(QKLFooterView::heightOfViews(false), 66);
}

// Finds a point to click by probing the label on a 2-pixel grid, row by row from the top left, and
// returns the first hit. This keeps the tests free of font metrics. The result (-1, -1) lies
// outside the label and means that no probe met the character.
QPoint pointOfCharacter(const QKLAttributedLabel& label, int index) {
  for (int y = 0; y < label.height(); y += 2) {
    for (int x = 0; x < label.width(); x += 2) {
      if (label.characterIndexAt(QPointF(x, y)) == index) return QPoint(x, y);
    }
  }
  return QPoint(-1, -1);
}

TEST(AttributedLabelTest, TapsOpenTargetsThroughTheNavigatorAndTargetlessRangesOpenNothing) {
  test::application();
  auto recorder = std::make_shared<Recorder>();
  LinkNavigator::setSharedNavigator(recorder);
  QKLAttributedLabel label;
  auto links = std::make_shared<QKLLinkList>(QKLLinkList{
      QKLLink::initWithLocation(0, 2, "qkl://user?userId=1"),
      QKLLink::initWithLocation(9, 10, "http://far.cn"),  // past the end: left out
  });
  // A link with a range but no URL, covering characters 3 and 4.
  auto fake = std::make_shared<QKLLink>();
  fake->setLength(2);
  fake->setLocation(3);
  links->push_back(fake);
  // Link positions count characters, not UTF-8 bytes: the first name is 0 and 1, a space is 2, the
  // second name is 3 and 4, and the last word is 6 and 7. The text has 8 characters, so a link
  // starting at 9 is beyond it.
  auto text = QKLLinkText::initWithText("王芳 李雷 说好", links);
  label.setAttributedText(bodyAttributeString(*text));
  label.setLinkText(*text);
  label.resize(300, 40);
  label.show();
  test::settle();
  // The range without a target still counts as a link; only the one past the end is gone.
  EXPECT_EQ(label.links().size(), 2u);

  // The three taps hit a link with a target, the range without one, and plain text, so exactly one
  // URL may be opened.
  QTest::mouseClick(&label, Qt::LeftButton, {}, pointOfCharacter(label, 0));
  QTest::mouseClick(&label, Qt::LeftButton, {}, pointOfCharacter(label, 3));
  QTest::mouseClick(&label, Qt::LeftButton, {}, pointOfCharacter(label, 7));
  EXPECT_EQ(recorder->opened, std::vector<std::string>{"qkl://user?userId=1"});

  std::vector<std::string> handled;
  label.setLinkTapHandler([&handled](const std::string& url) { handled.push_back(url); });
  // Character 1 is the second one of the first link, so this also shows that the whole range
  // reacts and not just its first character.
  QTest::mouseClick(&label, Qt::LeftButton, {}, pointOfCharacter(label, 1));
  EXPECT_EQ(handled, std::vector<std::string>{"qkl://user?userId=1"});
  label.clearLinks();
  EXPECT_TRUE(label.links().empty());
  // The navigator is shared by the whole process, so it is reset to keep later tests from
  // reporting to this recorder.
  LinkNavigator::setSharedNavigator(nullptr);
}

TEST(AvatarTest, RecordsTheScreensEventAndOpensTheLinkWithOrWithoutAScreen) {
  test::application();
  auto recorder = std::make_shared<Recorder>();
  LinkNavigator::setSharedNavigator(recorder);
  StatisticRecorder::setShared(recorder);

  auto screen = std::make_shared<QKLSessionListViewController>();
  // Built on the screen's view, which lets the avatar find the controller it belongs to when it is
  // tapped.
  auto* avatar = new QKLAvatar(screen->view());
  avatar->setGeometry(10, 10, 40, 40);
  avatar->setUserLink("qkl://user?userId=8");
  avatar->tapped();
  EXPECT_EQ(recorder->events, std::vector<std::string>{"20000_08"});

  // Without a parent there is no screen to name, so no event is recorded, but the link still
  // opens. The avatar after it has no link either and does nothing at all.
  QKLAvatar loose;
  loose.setUserLink("qkl://user?userId=9");
  loose.tapped();
  QKLAvatar none;
  none.tapped();
  EXPECT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->opened, (std::vector<std::string>{"qkl://user?userId=8", "qkl://user?userId=9"}));
  LinkNavigator::setSharedNavigator(nullptr);
  StatisticRecorder::setShared(nullptr);
}

TEST(ProgressOverlayTest, OneOverlayAtATimeOverTheRootScreen) {
  test::application();
  Window window;
  window.setRootViewController(std::make_shared<ViewController>());
  window.show();
  test::settle();
  ProgressOverlay::showLoadingWithTip(QStringLiteral("提交中"));
  ProgressOverlay* loading = ProgressOverlay::current();
  ASSERT_NE(loading, nullptr);
  EXPECT_TRUE(loading->isRotating());
  // The overlay is a child of the root controller's view, so a window with a root controller has
  // to exist before the first show.
  EXPECT_EQ(loading->parentWidget(), window.rootViewController()->view());
  ProgressOverlay::showCompleted();
  EXPECT_EQ(ProgressOverlay::current()->labelText(), QStringLiteral("完成"));
  ProgressOverlay::showTip(QStringLiteral("已保存"));
  // The old pointer is only compared and must not be dereferenced here, because another overlay
  // has taken its place.
  EXPECT_NE(ProgressOverlay::current(), loading);
  ProgressOverlay::hide();
  EXPECT_EQ(ProgressOverlay::current(), nullptr);
}

}  // namespace
}  // namespace qkl
