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
