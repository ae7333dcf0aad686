// Dragging the content of scroll views with the mouse (touches arrive as mouse events): the drag
// scrolls, a click stays a click, the content bounces back into its bounds, a fling decelerates
// and a press stops it, and a paged view comes to rest on a page.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QWindow>

#include "UiTestSupport.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableView.h"

namespace qkl {
namespace {

class DragRows : public TableViewDataSource, public TableViewDelegate {
 public:
  int numberOfRows(TableView&, int) override { return 100; }
  TableViewCell* cellForRow(TableView& table, const IndexPath& path) override {
    auto* cell = table.dequeueReusableCell("Row");
    if (!cell) cell = new TableViewCell(TableViewCellStyle::kDefault, "Row");
    cell->textLabel()->setText("row " + std::to_string(path.row));
    return cell;
  }
  void didSelectRow(TableView&, const IndexPath& path) override { selected.push_back(path); }
  std::vector<IndexPath> selected;
};

class ScrollDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = std::make_unique<TableView>();
    table_->resize(375, 600);
    table_->setDataSource(&rows_);
    table_->setDelegate(&rows_);
    QObject::connect(table_.get(), &ScrollView::willBeginDragging, [this] { journal_.push_back("willBegin"); });
    QObject::connect(table_.get(), &ScrollView::didEndDragging, [this](bool decelerate) {
      journal_.push_back(decelerate ? "didEnd decelerating" : "didEnd");
    });
    QObject::connect(table_.get(), &ScrollView::didEndDecelerating, [this] { journal_.push_back("stopped"); });
    QObject::connect(table_.get(), &ScrollView::didScroll, [this] { ++scrolls_; });
    table_->show();
    test::settle();
  }
  void TearDown() override {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
  QWindow* window() const { return table_->windowHandle(); }
  bool resting() const { return !table_->isDragging() && !table_->isDecelerating(); }

  // Presses at `from`, moves to `to` in `steps` moves `stepMs` apart, and releases there after
  // `restMs` (a long rest flings nothing); notes whether the view was dragging before the release.
  void drag(QPoint from, QPoint to, int steps, int stepMs, int restMs) {
    QObject watcher;
    QObject::connect(table_.get(), &ScrollView::willBeginDragging, &watcher, [this] { draggingSeen_ = true; });
    test::drag(window(), from, to, steps, stepMs, restMs);
  }
  void waitForRest() { ASSERT_TRUE(QTest::qWaitFor([&] { return resting(); }, 5000)); }

  test::ApplicationScope app_;
  DragRows rows_;
  std::unique_ptr<TableView> table_;
  std::vector<std::string> journal_;
  int scrolls_ = 0;
  bool draggingSeen_ = false;
};

TEST_F(ScrollDragTest, ADragScrollsWithTheFingerAndSelectsNothing) {
  drag(QPoint(100, 400), QPoint(110, 150), 10, 20, 300);
  waitForRest();
  // The content follows the finger once it has moved past the drag distance.
  EXPECT_NEAR(table_->contentOffset().y(), 250, 15);
  EXPECT_EQ(table_->contentOffset().x(), 0) << "rows only scroll vertically";
  EXPECT_TRUE(draggingSeen_);
  ASSERT_FALSE(journal_.empty());
  EXPECT_EQ(journal_.front(), "willBegin");
  EXPECT_GT(scrolls_, 1);
  EXPECT_TRUE(rows_.selected.empty());
  for (auto* cell : table_->visibleCells()) EXPECT_FALSE(cell->isHighlighted() || cell->isSelected());
}

TEST_F(ScrollDragTest, APressThatBarelyMovesIsATapOnTheRow) {
  test::click(window(), QPoint(100, 44 * 2 + 20));
  drag(QPoint(100, 44 * 5 + 20), QPoint(100, 44 * 5 + 17), 2, 10, 0);
  test::settle();
  EXPECT_EQ(rows_.selected, (std::vector<IndexPath>{{0, 2}, {0, 5}}));
  EXPECT_EQ(table_->contentOffset(), QPointF(0, 0));
  EXPECT_TRUE(journal_.empty());
}

TEST_F(ScrollDragTest, ADragThatStartsOnAButtonScrollsWithoutClickingIt) {
  auto* header = new View();
  header->resize(375, 100);
  auto* button = new Button(header);
  button->setGeometry(20, 20, 200, 60);
  int clicks = 0;
  QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
  table_->setTableHeaderView(header);
  test::settle();

  drag(QPoint(50, 70), QPoint(50, 10), 10, 20, 300);
  waitForRest();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->isDown());
  EXPECT_NEAR(table_->contentOffset().y(), 60, 12);

  table_->setContentOffset(QPointF(0, 0));
  test::click(window(), QPoint(50, 50));
  EXPECT_EQ(clicks, 1) << "a plain click still clicks";
}

TEST_F(ScrollDragTest, TheContentBouncesBackIntoItsBounds) {
  drag(QPoint(100, 100), QPoint(100, 500), 8, 20, 300);
  waitForRest();
  EXPECT_EQ(table_->contentOffset().y(), 0) << "pulled past the top, it comes back";

  const double end = 100 * 44 - table_->viewport()->height();
  table_->setContentOffset(QPointF(0, end - 100));
  drag(QPoint(100, 500), QPoint(100, 100), 8, 20, 300);
  waitForRest();
  EXPECT_EQ(table_->contentOffset().y(), end);
}

TEST_F(ScrollDragTest, AQuickReleaseFlingsOnUntilTheEndAndAPressStopsAFling) {
  // A flick near the end runs on into the end and stops there.
  const double end = 100 * 44 - table_->viewport()->height();
  table_->setContentOffset(QPointF(0, end - 300));
  drag(QPoint(100, 300), QPoint(100, 180), 4, 10, 0);
  EXPECT_TRUE(table_->isDecelerating());
  ASSERT_EQ(journal_, (std::vector<std::string>{"willBegin", "didEnd decelerating"}));
  waitForRest();
  EXPECT_EQ(table_->contentOffset().y(), end);
  EXPECT_EQ(journal_.back(), "stopped");

  // A press during a fling stops the content where it is and selects nothing.
  table_->setContentOffset(QPointF(0, 0));
  drag(QPoint(100, 300), QPoint(100, 180), 4, 10, 0);
  ASSERT_TRUE(table_->isDecelerating());
  EXPECT_TRUE(QTest::qWaitFor([&] { return table_->contentOffset().y() > 150; }, 3000))
      << "the fling carries the content past the dragged distance";
  test::mouse(window(), QEvent::MouseButtonPress, QPoint(100, 300), Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(table_->isDecelerating());
  const double stoppedAt = table_->contentOffset().y();
  test::mouse(window(), QEvent::MouseButtonRelease, QPoint(100, 300), Qt::NoButton, Qt::LeftButton);
  waitForRest();
  QTest::qWait(100);
  EXPECT_NEAR(table_->contentOffset().y(), stoppedAt, 2);
  EXPECT_TRUE(rows_.selected.empty());
  for (auto* cell : table_->visibleCells()) EXPECT_FALSE(cell->isHighlighted()) << "the press reached no row";
}

// The scroll indicator: a view at the right edge that a scroll shows and that hides once the
// content rests; a view never scrolled has none.
TEST_F(ScrollDragTest, TheIndicatorComesWithTheFirstScrollAndHidesAtRest) {
  auto indicators = [this] {
    std::vector<QWidget*> found;
    for (QWidget* child : table_->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->testAttribute(Qt::WA_TransparentForMouseEvents)) found.push_back(child);
    }
    return found;
  };
  EXPECT_TRUE(indicators().empty()) << "a view shown and not scrolled makes no indicator";
  table_->verticalScrollBar()->setValue(600);
  ASSERT_EQ(indicators().size(), 1u);
  QWidget* indicator = indicators().front();
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_EQ(indicator->geometry().left(), table_->viewport()->width() - 5);
  EXPECT_EQ(indicator->width(), 3);
  EXPECT_GT(indicator->geometry().top(), 0) << "a scroll down moves it down";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !indicator->isVisible(); }, 3000)) << "it hides at rest";
  table_->verticalScrollBar()->setValue(0);
  EXPECT_EQ(indicators().size(), 1u) << "the next scroll shows the same one";
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_EQ(indicator->geometry().top(), 0);
}

}  // namespace
}  // namespace qkl
