// Segment controller, page swipe view and the drop-down navigation title.

#include <gtest/gtest.h>

#include "common/screens/QKLNavigationTitleView.h"
#include "common/screens/QKLPageSwipeView.h"
#include "common/screens/QKLPageView.h"
#include "common/screens/QKLTitleCollectionViewCell.h"
#include "common/screens/QNSegmentController.h"
#include "common/screens/ARSegmentBarItem.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

TEST(QNSegmentControllerTest, PagesBarItemsAndSelection) {
  test::ApplicationScope app;
  auto journal = std::make_shared<std::vector<std::string>>();
  std::vector<std::shared_ptr<ViewController>> pages;
  for (const char* name : {"A", "B", "C"}) pages.push_back(std::make_shared<test::JournalScreen>(name, journal));
  auto segment = std::make_shared<QNSegmentController>(pages);
  // Handing the pages over does not make them children. A page gets its parent when it is first
  // selected, which is why the third one, never selected, still has none at the end.
  for (auto& page : pages) EXPECT_EQ(page->parentViewController(), nullptr);
  Window window;
  window.setRootViewController(segment);
  window.show();
  test::settle();
  for (int i = 0; i < 3; ++i) {
    auto* item = dynamic_cast<ARSegmentBarItem*>(segment->barItem(i));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->titleLabel()->text().toStdString(), pages[static_cast<size_t>(i)]->title());
  }
  // Going to page 1 and back gives it an earlier showing, which the order checked below depends
  // on. The journal is cleared afterwards so that it holds the last change alone.
  segment->didSelectItem(1);
  segment->didSelectItem(0);
  journal->clear();
  // Page 1 was shown before: told once more that it will appear, then shown.
  segment->didSelectItem(1);
  EXPECT_EQ(*journal, (std::vector<std::string>{"B willAppear", "A willDisappear", "B willAppear", "A didDisappear",
                                                "B didAppear"}));
  journal->clear();
  segment->didSelectItem(3);
  segment->didSelectItem(-1);
  EXPECT_TRUE(journal->empty());
  EXPECT_EQ(segment->selectedIndex(), 1);
  EXPECT_EQ(pages[2]->parentViewController(), nullptr);
}

// Supplies three titled pages and records the changes that went through. A page is reused when the
// view offers one. Titles are looked up without a range check, so the view must ask for indexes 0
// to 2 alone.
class Pages : public QKLPageSwipViewDelegate {
 public:
  std::optional<int64_t> numberOfPages() override { return static_cast<int64_t>(titles.size()); }
  std::optional<std::string> titleAtIndex(QKLPageSwipeView&, int64_t i) override { return titles[static_cast<size_t>(i)]; }
  QKLPageView* viewForIndex(QKLPageSwipeView&, QKLPageView* reusable, int64_t) override {
    return reusable ? reusable : new QKLPageView();
  }
  std::optional<bool> willChangeFromPage(QKLPageSwipeView&, QKLPageView*, int64_t) override { return allow; }
  void didChangeToPage(QKLPageSwipeView&, QKLPageView*, int64_t index) override { changes.push_back(index); }
  std::vector<std::string> titles{"全部", "未读", "已读"};
  bool allow = true;
  std::vector<int64_t> changes;
};

TEST(QKLPageSwipeViewTest, TitlesPagesAndRefusal) {
  test::ApplicationScope app;
  QKLPageSwipeView view;
  Pages pages;
  view.setDelegate(&pages);
  view.resize(320, 400);
  view.show();
  view.reloadData();
  test::settle();
  ASSERT_EQ(view.numberOfPages(), 3);
  double total = 0;
  for (double w : view.titleWidthArray()) total += w;
  EXPECT_NEAR(total, 320, 0.01);  // short titles stretch to fill the bar
  EXPECT_TRUE(view.titleCell(0)->isSelected());
  // Widths are fractions while widgets sit on whole pixels, hence the tolerance of one.
  EXPECT_NEAR(view.indicator()->width(), view.titleWidthArray()[0], 1);

  view.gotoPage(2);
  EXPECT_EQ(view.selectedPage(), 2);
  EXPECT_TRUE(view.titleCell(2)->isSelected());
  EXPECT_FALSE(view.titleCell(0)->isSelected());
  // The indicator starts where the two titles before it end, so its x is the sum of their widths.
  EXPECT_NEAR(view.indicator()->x(), view.titleWidthArray()[0] + view.titleWidthArray()[1], 1);
  EXPECT_EQ(pages.changes, std::vector<int64_t>{2});

  // The delegate's refusal leaves the page and the record of changes as they were.
  pages.allow = false;
  view.gotoPage(0);
  EXPECT_EQ(view.selectedPage(), 2);
  // Allowed again, so that 3 and -1 are turned down for their range and not by the delegate.
  pages.allow = true;
  view.gotoPage(3);
  view.gotoPage(-1);
  EXPECT_EQ(view.selectedPage(), 2);
  EXPECT_EQ(pages.changes, std::vector<int64_t>{2});
}

TEST(QKLNavigationTitleViewTest, ArrowTurnsAndReports) {
  test::ApplicationScope app;
  std::vector<bool> reports;
  std::unique_ptr<QKLNavigationTitleView> title(
      QKLNavigationTitleView::instantiateWithTitle("三年级二班", [&](bool up) { reports.push_back(up); }));
  EXPECT_EQ(title->titleLabel()->text().toStdString(), "三年级二班");
  title->setArrowDown();
  EXPECT_TRUE(reports.empty());
  title->actionTitleTouched();
  title->actionTitleTouched();
  title->setArrowUp();
  title->setArrowUp();
  // Only a real change is reported: down while already down and the second up add nothing, so five
  // calls leave three reports. An odd number of turns means the arrow points up.
  EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(title->isArrowUp());
  EXPECT_EQ(title->arrowTurns() % 2, 1);
}

}  // namespace
}  // namespace qkl

namespace qkl {
namespace {

TEST(QKLPageSwipeViewTest, PagesShowInsideAScreen) {
  test::ApplicationScope app;
  Window window;
  auto root = std::make_shared<ViewController>();
  window.setRootViewController(root);
  Pages pages;
  auto* view = new QKLPageSwipeView(root->view());
  view->setGeometry(0, 0, 375, 603);
  view->setDelegate(&pages);
  // The pages are loaded before the window is shown and must still be visible once it is.
  view->reloadData();
  window.show();
  test::settle();
  QKLPageView* first = view->reuseView(0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  // The titles take 40 points off the height. Page 1 then lies one full width along, at offset
  // 375.
  EXPECT_EQ(first->size(), QSize(375, 603 - 40));
  view->gotoPage(1);
  test::settle();
  EXPECT_EQ(view->selectedPage(), 1);
  EXPECT_DOUBLE_EQ(view->bottomCollectionView()->contentOffset().x(), 375);
}

}  // namespace
}  // namespace qkl
