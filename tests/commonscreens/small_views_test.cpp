// Load-more signals, the ratio ring, the attachment button, image helpers and subview search;
// offscreen.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollEvent>

#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/QKLControl.h"
#include "common/screens/QKLFileButton.h"
#include "common/screens/QKLTouchableTableView.h"
#include "common/screens/UIViewAddition.h"
#include "ui/Button.h"
#include "common/screens/QKLRatioView.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/UIImageSugar.h"
#include "common/screens/UIViewFindSubView.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

// Tests scroll triggers, small widgets and image helpers, largely by setting a state and reading
// back a count, a size or a text. Rows gives the tables enough content to scroll and is detached
// before it goes out of scope. In the signal test a subscription collects a first empty value and
// then one string per trigger, while ScrollAttachment holds the state deciding whether the next
// scroll may trigger: it has to be stopped after each load and can be switched off.
class Rows : public TableViewDataSource {
 public:
  int numberOfRows(TableView&, int) override { return 100; }
  TableViewCell* cellForRow(TableView& table, const IndexPath&) override {
    // The identifier must equal the one given to new cells below, otherwise no cell would be found
    // for reuse.
    TableViewCell* cell = table.dequeueReusableCell("Row");
    return cell ? cell : new TableViewCell(TableViewCellStyle::kDefault, "Row");
  }
};

TEST(RefreshSignalsTest, LoadMoreSendsNoneFirstThenEachTriggerNearTheEnd) {
  test::application();
  Rows rows;
  TableView table;
  table.resize(375, 500);
  table.setDataSource(&rows);
  table.show();
  test::settle();
  std::vector<std::optional<std::string>> values;
  Disposable subscription = triggerInfiniteScrollingSignal(&table).subscribeNext([&values](const auto& v) { values.push_back(v); });
  // Subscribing delivers an empty value at once, so every count below is one higher than the
  // number of loads.
  ASSERT_EQ(values, std::vector<std::optional<std::string>>{std::nullopt});

  // The offset at which the last row meets the bottom of the 500-point table.
  const double end = table.contentSize().height() - 500;
  table.setContentOffset(QPointF(0, end - 3));
  EXPECT_EQ(values.size(), 1u) << "3 points above the end starts nothing";
  // Two points before the end is the first offset that triggers; three, just above, is not.
  table.setContentOffset(QPointF(0, end - 2));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1], "InfiniteScrolling");
  table.setContentOffset(QPointF(0, end));
  EXPECT_EQ(values.size(), 2u) << "no second load while one runs";

  ScrollAttachment* attachment = ScrollAttachment::of(&table, ScrollAttachment::Kind::kInfiniteScrolling);
  // Reports the load as finished. Until then further scrolling near the end is ignored.
  attachment->stopAnimating();
  table.setContentOffset(QPointF(0, end - 1));
  EXPECT_EQ(values.size(), 3u);
  attachment->stopAnimating();
  // Stopped first and then disabled, so the silence that follows comes from the switch and not
  // from a running load.
  attachment->setEnabled(false);
  table.setContentOffset(QPointF(0, end));
  EXPECT_EQ(values.size(), 3u) << "switched off when no rows remain";
  table.setDataSource(nullptr);

  std::vector<std::optional<std::string>> pulls;
  Disposable pull = triggerPullToRefreshSignal(&table).subscribeNext([&pulls](const auto& v) { pulls.push_back(v); });
  // Starts a refresh from code, without a drag, and must send the same value as a real pull.
  ScrollAttachment::of(&table, ScrollAttachment::Kind::kPullToRefresh)->trigger();
  EXPECT_EQ(pulls, (std::vector<std::optional<std::string>>{std::nullopt, "PullToRefresh"}));
  EXPECT_EQ(ScrollAttachment::of(&table, ScrollAttachment::Kind::kPullToRefresh)->title(ScrollAttachment::State::kTriggered),
            QStringLiteral("下拉刷新"));

  // A person's pull: a drag that takes the content 60 points past its top, then let go.
  ScrollAttachment::of(&table, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
  // Plays both halves of a pull: the scroll event carries the overshoot, negative when the content
  // is drawn below its top, and the signal stands for letting go.
  auto drag = [&table](double overshoot) {
    QScrollEvent moved(QPointF(0, 0), QPointF(0, overshoot), QScrollEvent::ScrollUpdated);
    QCoreApplication::sendEvent(table.viewport(), &moved);
    Q_EMIT table.didEndDragging(true);
  };
  drag(-40);
  EXPECT_EQ(pulls.size(), 2u) << "not pulled far enough";
  // Exactly the pull distance is enough; it need not be exceeded.
  drag(-ScrollAttachment::kPullDistance);
  ASSERT_EQ(pulls.size(), 3u);
  EXPECT_EQ(pulls.back(), "PullToRefresh");
  // Far enough on its own, but the refresh from the drag before has not been stopped.
  drag(-80);
  EXPECT_EQ(pulls.size(), 3u) << "no second refresh while one runs";
}

TEST(SmallViewsTest, RatioFileButtonAndSubviewSearch) {
  test::application();
  QKLRatioView ratio;
  ratio.resize(120, 120);
  ratio.setRatio(0.12341);
  EXPECT_EQ(ratio.titleLabel()->text(), QStringLiteral("12%"));
  // 99.999% reads 100%, so the percentage is rounded to the nearest whole number, not cut off.
  ratio.setRatio(0.99999);
  EXPECT_EQ(ratio.titleLabel()->text(), QStringLiteral("100%"));

  QKLFileButton button;
  std::vector<std::string> opened;
  auto attachment = std::make_shared<QKLAttachment>();
  attachment->setName(std::string("期末复习提纲.docx"));
  attachment->setWebUrl(std::string("http://files.example.cn/a.docx"));
  button.setWithAttachment(attachment, [&opened](const std::string& url) { opened.push_back(url); });
  EXPECT_EQ(button.title(), "期末复习提纲.docx");
  // A click hands the attachment's web address to the handler; the name serves as the title.
  button.click();
  EXPECT_EQ(opened, std::vector<std::string>{"http://files.example.cn/a.docx"});

  QWidget root;
  auto* outer = new View(&root);
  auto* inner = new QKLRatioView(outer);
  // The text is found inside the class name QKLRatioView, not at its start, and two levels below
  // the root.
  EXPECT_EQ(subViewWithClassFrefix(&root, "RatioV"), inner);
  EXPECT_EQ(subViewWithClassFrefix(&root, "Nothing"), nullptr);
  std::vector<QWidget*> order;
  enumeratesubViewsUsingBlock(&root, [&order](QWidget* view) { order.push_back(view); });
  // At least two, since the ratio view may contribute subviews of its own after these.
  ASSERT_GE(order.size(), 2u);
  // A parent is visited before its children.
  EXPECT_EQ(order[0], outer);
  EXPECT_EQ(order[1], inner);
}

TEST(ImageHelpersTest, ColoursCapsRectanglesAndThumbnails) {
  test::application();
  const QColor grey = colorWithRGB(0xdddddd);
  // 0xdd is 221, and 221 / 255 = 0.867.
  EXPECT_NEAR(grey.redF(), 0.867, 0.001);
  EXPECT_NEAR(grey.blueF(), 0.867, 0.001);

  const Image dashed = dashRectImageWithRect(QRectF(10, 10, 60, 30), 5, Qt::green);
  EXPECT_EQ(dashed.size(), QSizeF(60, 30)) << "the rectangle's origin is ignored";
  EXPECT_EQ(clearImageWithRect(QRectF(0, 0, 4, 4)).toImage(QSizeF(4, 4)).pixelColor(1, 1).alpha(), 0);
  EXPECT_TRUE(stretchableImageNamed(std::nullopt).isNull());
  const Image arrow = stretchableImageNamed(std::string("icon_right"));  // 8 x 13
  // Height 13 is 6 + 1 + 6 and width 8 is 4 + 1 + 3; with an even side the spare point goes to the
  // left cap.
  EXPECT_EQ(arrow.capInsets(), (EdgeInsets{6, 4, 6, 3})) << "one point in the middle stretches";

  ObjectStorageConfig config;
  config.endpoint = "http://oss.example.cn";
  config.imageBucket = "img";
  config.avatarBucket = "avatar";
  // These hosts are shared by the whole process, so they are cleared at the end of the test to
  // keep later ones unaffected.
  setThumbnailHosts(ImageHosts::fromObjectStorage(config));
  ImageView view;
  view.resize(60, 60);
  // Taken from the view because the expected suffix depends on the screen the test runs on.
  const int scale = static_cast<int>(view.devicePixelRatioF());
  // The bucket name in front of the endpoint's host makes the address recognisable as a stored
  // image; the view's 60 x 60 size and the scale then form the suffix.
  EXPECT_EQ(thumbnailUrlWithOriginUrl(view, "http://img.oss.example.cn/p.jpg"),
            "http://img.oss.example.cn/p.jpg@60h_60w_1e_1c_1o_100Q_" + std::to_string(scale) + "x.jpg");
  setThumbnailHosts(ImageHosts{});
}

TEST(SmallViewsTest, TouchableTableReportsTapsBesideControlsOnly) {
  test::application();
  Rows rows;
  QKLTouchableTableView table;
  table.resize(375, 300);
  table.setDataSource(&rows);
  auto* button = new Button(table.viewport());
  button->setGeometry(10, 10, 80, 30);
  table.show();
  test::settle();
  button->raise();  // above the rows laid out meanwhile, as a control in a row would be
  int touches = 0;
  table.setDidTouched([&touches](QKLTouchableTableView&) { ++touches; });
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(200, 250));
  // Relative to the button, so it lands on the control, and the table must stay silent.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(touches, 1);
  table.setDataSource(nullptr);
}

TEST(SmallViewsTest, ControlHighlightsWhileTouchedAndViewAdditionsKeepTheirSettings) {
  test::application();
  QKLControl control;
  control.resize(200, 60);
  control.setBorderLineDirection(QKLControl::kTop | QKLControl::kBottom);
  int taps = 0;
  control.setTapAction([&taps] { ++taps; });
  control.show();
  // Press and release are sent separately so the touched state can be read in between.
  QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(control.isTouched());
  QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(control.isTouched());
  // The action ran once for the whole press and release.
  EXPECT_EQ(taps, 1);

  View view;
  view.resize(40, 40);
  setCircle(&view, true);
  EXPECT_TRUE(circle(&view));
  // Half of the 40-point side.
  EXPECT_EQ(view.cornerRadius(), 20);
  setBorderColor(&view, Qt::red);
  setDashBorder(&view, true);
  EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("qkl_dashBorderLayer")), nullptr);
  setDashBorder(&view, false);
  // No events are processed in between, so the border must leave the view's children before
  // setDashBorder() returns.
  EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("qkl_dashBorderLayer")), nullptr);
}

}  // namespace
}  // namespace qkl
