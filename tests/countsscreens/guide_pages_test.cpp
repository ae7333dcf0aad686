// The guide pages driven as a person drives them: real presses, moves and releases sent to the
// window land on the page under the pointer; a swipe turns one page, the guide does not wrap,
// and the last page's button enters.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/UserDefaults.h"
#include "shell/QKLGuideManager.h"
#include "shell/screens/QKLGuidePageContentController.h"
#include "shell/screens/QKLGuidePageViewController.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

class GuidePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("guide_pages_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    defaults_ = std::make_unique<UserDefaults>(dir_ / "defaults.json");
    manager_ = std::make_unique<QKLGuideManager>(*defaults_, "1.0.1", std::vector<std::string>{"a", "b", "c"});
    guide_ = std::make_shared<QKLGuidePageViewController>(*manager_, [this] { ++entered_; });
    window_.resize(375, 667);
    window_.setRootViewController(guide_);
    window_.show();
    test::settle();
  }
  void TearDown() override {
    window_.setRootViewController(nullptr);
    guide_.reset();
    std::filesystem::remove_all(dir_);
  }

  int page() const { return guide_->currentPage() ? guide_->currentPage()->pageIndex() : -1; }
  bool resting() const { return !guide_->scrollView()->isDragging() && !guide_->scrollView()->isDecelerating(); }

  // Presses at x, moves by `dx` in `steps` moves `stepMs` apart, releases there after `restMs`;
  // then waits until the pages rest and a turn has run.
  void swipe(int x, int dx, int steps, int stepMs, int restMs = 20) {
    test::drag(window_.windowHandle(), QPoint(x, 300), QPoint(x + dx, 300), steps, stepMs, restMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return resting(); }, 5000));
    QTest::qWait(20);
    test::settle();
  }

  test::ApplicationScope app_;
  std::filesystem::path dir_;
  std::unique_ptr<UserDefaults> defaults_;
  std::unique_ptr<QKLGuideManager> manager_;
  Window window_;
  std::shared_ptr<QKLGuidePageViewController> guide_;
  int entered_ = 0;
};

TEST_F(GuidePagesTest, EachSwipeTurnsOnePageWithoutWrappingAndTheLastPageEnters) {
  ASSERT_EQ(page(), 0);
  swipe(300, -250, 10, 20);
  EXPECT_EQ(page(), 1) << "a swipe turns exactly one page";
  EXPECT_EQ(guide_->scrollView()->contentOffset().x(), 375) << "the page rests between its neighbours";
  swipe(300, -60, 4, 5, 5);
  EXPECT_EQ(page(), 2) << "a flick turns one page";
  swipe(300, -250, 10, 20);
  EXPECT_EQ(page(), 2) << "no page after the last";
  swipe(50, 250, 10, 20);
  EXPECT_EQ(page(), 1);
  swipe(50, 100, 10, 20, 300);
  EXPECT_EQ(page(), 1) << "a short drag that rests before the release falls back";
  swipe(50, 250, 10, 20);
  swipe(50, 250, 10, 20);
  EXPECT_EQ(page(), 0) << "no page before the first";

  guide_->turnForward();
  guide_->turnForward();
  Button* enter = guide_->currentPage()->inButton();
  ASSERT_TRUE(enter->isVisible());
  test::click(window_.windowHandle(), enter->mapTo(&window_, enter->rect().center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return entered_ == 1; }, 2000));
  EXPECT_FALSE(manager_->shouldShow());
}

// The first frame shows the first page alone; the page after it is made once that frame has
// painted, or sooner when a drag or a turn asks for it.
TEST_F(GuidePagesTest, TheFirstPageShowsAloneUntilItHasPainted) {
  EXPECT_EQ(guide_->childViewControllers().size(), 2u) << "painted: the first page and the one after it";
  EXPECT_EQ(guide_->scrollView()->contentSize().width(), 2 * 375);

  Window window;
  window.resize(375, 667);
  auto guide = std::make_shared<QKLGuidePageViewController>(*manager_, [] {});
  window.setRootViewController(guide);
  EXPECT_EQ(guide->childViewControllers().size(), 1u) << "nothing painted yet";
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return guide->childViewControllers().size() == 2; }, 2000));
  EXPECT_EQ(guide->childViewControllers().back()->view()->geometry(), QRect(375, 0, 375, 667))
      << "the page after lies in the place kept for it";
  window.setRootViewController(nullptr);

  for (bool drag : {true, false}) {
    Window hidden;
    hidden.resize(375, 667);
    auto early = std::make_shared<QKLGuidePageViewController>(*manager_, [] {});
    hidden.setRootViewController(early);
    ASSERT_EQ(early->childViewControllers().size(), 1u);
    if (drag) {
      Q_EMIT early->scrollView()->willBeginDragging();
      EXPECT_EQ(early->childViewControllers().size(), 2u) << "a drag brings the neighbour in as it starts";
    } else {
      EXPECT_FALSE(early->turnBack());
      ASSERT_TRUE(early->turnForward()) << "a turn needs no neighbour made";
      EXPECT_EQ(early->currentPage()->pageIndex(), 1);
      ASSERT_TRUE(early->turnForward());
      EXPECT_EQ(early->currentPage()->pageIndex(), 2);
      EXPECT_FALSE(early->turnForward());
      ASSERT_TRUE(early->turnBack());
      EXPECT_EQ(early->currentPage()->pageIndex(), 1);
    }
    hidden.setRootViewController(nullptr);
  }
}

// The window gives the guide its size only after the guide has made its first page (the program
// shows the root screen before the window system sizes the window): the page follows.
TEST_F(GuidePagesTest, APageFillsTheWindowAfterItIsResized) {
  for (QSize size : {QSize(320, 480), QSize(375, 667)}) {
    window_.resize(size);
    test::settle();
    QWidget* page = guide_->currentPage()->view();
    EXPECT_EQ(page->size(), guide_->scrollView()->viewport()->size());
    EXPECT_EQ(page->mapTo(&window_, QPoint(0, 0)), guide_->scrollView()->viewport()->mapTo(&window_, QPoint(0, 0)));
  }
}

}  // namespace
}  // namespace qkl
