// The load-more control of table view controllers, offscreen: a screen that never set the flag is
// left as it is, one that set it before its view loaded gets the control under its rows, a scroll
// to the end runs one load at a time, and the end of a load, failed or not, ends the loading.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "common/screens/InfiniteScrollControl.h"
#include "common/screens/TableViewControllerInfiniteScroll.h"
#include "foundation/Subject.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/QtMainQueue.h"
#include "ui/TableViewController.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

using Category = TableViewControllerInfiniteScroll;

class Rows : public TableViewDataSource {
 public:
  int numberOfRows(TableView&, int) override { return 30; }
  TableViewCell* cellForRow(TableView& table, const IndexPath&) override {
    TableViewCell* cell = table.dequeueReusableCell("Row");
    return cell ? cell : new TableViewCell(TableViewCellStyle::kDefault, "Row");
  }
};

// A list screen with an inset of its own, set in its viewDidLoad.
class ListScreen : public TableViewController {
 public:
  ~ListScreen() override {
    if (isViewLoaded()) tableView()->setDataSource(nullptr);
  }
  void viewDidLoad() override {
    tableView()->setDataSource(&rows_);
    tableView()->setContentInset({10, 0, 5, 0});
  }

 private:
  Rows rows_;
};

class InfiniteScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::application();
    previous_ = MainQueue::setCurrent(std::make_shared<QtMainQueue>());
    Category::load();
  }
  void TearDown() override {
    screen_.reset();
    TableViewController::installExtension({});
    test::settle();
    MainQueue::setCurrent(previous_);
  }

  void show() {
    screen_->view()->resize(375, 500);
    screen_->view()->show();
    test::settle();
  }
  TableView& table() { return *screen_->tableView(); }
  // The offset that shows the content's last point at the bottom of the table.
  double end() { return table().contentSize().height() - table().boundsSize().height(); }

  std::shared_ptr<MainQueue> previous_;
  std::shared_ptr<ListScreen> screen_ = std::make_shared<ListScreen>();
};

TEST_F(InfiniteScrollTest, AScreenThatNeverSetTheFlagIsLeftAsItIs) {
  show();
  EXPECT_EQ(Category::infiniteScrollControl(*screen_), nullptr);
  EXPECT_EQ(table().contentInset(), (EdgeInsets{10, 0, 5, 0}));
  table().setContentOffset(QPointF(0, end()));

  // Set after the view loaded: a control is made and never shown, and scrolls start nothing.
  Category::setInfiniteScroll(*screen_, true);
  InfiniteScrollControl* control = Category::infiniteScrollControl(*screen_);
  ASSERT_NE(control, nullptr);
  table().setContentOffset(QPointF(0, 0));
  table().setContentOffset(QPointF(0, end()));
  EXPECT_EQ(control->parentWidget(), nullptr);
  EXPECT_EQ(table().contentInset(), (EdgeInsets{10, 0, 5, 0}));
}

TEST_F(InfiniteScrollTest, AScrollToTheEndRunsOneLoadAtATimeAndItsEndStopsTheLoading) {
  Category::setInfiniteScroll(*screen_, true);
  InfiniteScrollControl* control = Category::infiniteScrollControl(*screen_);
  ASSERT_NE(control, nullptr);
  std::vector<Subject<std::monostate>> loads;
  control->setLoadCommand(std::make_shared<InfiniteScrollControl::LoadCommand>([&loads](InfiniteScrollControl* const&) {
    loads.emplace_back();
    return loads.back().signal();
  }));
  show();

  ASSERT_EQ(control->parentWidget(), table().viewport());
  EXPECT_EQ(control->controller(), screen_.get());
  EXPECT_EQ(control->originalInset(), (EdgeInsets{10, 0, 5, 0})) << "the screen's own inset";
  EXPECT_EQ(table().contentInset(), (EdgeInsets{10, 0, 49, 0}));
  table().setContentOffset(QPointF(0, 100));
  EXPECT_EQ(control->geometry(), QRect(0, static_cast<int>(table().contentSize().height()) - 100, table().viewport()->width(), 44))
      << "right under the rows, moving with them";

  table().setContentOffset(QPointF(0, end() - 3));
  EXPECT_TRUE(loads.empty()) << "3 points above the end";
  table().setContentOffset(QPointF(0, end() - 2));
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_TRUE(control->isLoading());
  EXPECT_TRUE(control->activityIndicatorView()->isAnimating());
  table().setContentOffset(QPointF(0, end() + 20));
  EXPECT_EQ(loads.size(), 1u) << "no second load while one runs";

  // A failed load ends like a finished one: the flag is off until the screen sets it again.
  loads[0].sendError(Error{"test", 1, "offline", {}});
  test::settle();
  EXPECT_FALSE(control->isLoading());
  EXPECT_FALSE(control->activityIndicatorView()->isAnimating());
  EXPECT_FALSE(Category::infiniteScroll(*screen_));
  QElapsedTimer waited;
  waited.start();
  while (table().contentInset() != EdgeInsets{10, 0, 5, 0} && waited.elapsed() < 2000) QTest::qWait(20);
  EXPECT_EQ(table().contentInset(), (EdgeInsets{10, 0, 5, 0})) << "back to the original inset";
  table().setContentOffset(QPointF(0, 0));
  table().setContentOffset(QPointF(0, end()));
  EXPECT_EQ(loads.size(), 1u) << "the flag is off";

  Category::setInfiniteScroll(*screen_, true);
  table().setContentOffset(QPointF(0, 0));
  table().setContentOffset(QPointF(0, end()));
  ASSERT_EQ(loads.size(), 2u);
  loads[1].sendCompleted();
  test::settle();
  EXPECT_FALSE(control->isLoading());
}

}  // namespace
}  // namespace qkl
