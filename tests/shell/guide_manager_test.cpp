/*
 * Checks when the guide pages are due, how they follow one another, and which root screen is
 * chosen at launch. The guide's "shown" mark lives in a UserDefaults file, which the fixture
 * creates anew for each test and shares between the managers of one test. The root screen rule is
 * a plain function of four flags and needs no fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/UserDefaults.h"
#include "shell/QKLGuideManager.h"
#include "shell/RootScreenRule.h"

namespace qkl {
namespace {

class GuideManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side from sharing one file.
    file_ = std::filesystem::temp_directory_path() / ("qkl_guide_" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(file_);
    defaults_ = std::make_unique<UserDefaults>(file_);
  }
  void TearDown() override { std::filesystem::remove(file_); }

  std::filesystem::path file_;
  std::unique_ptr<UserDefaults> defaults_;
};

TEST_F(GuideManagerTest, DueAfterInstallAndAfterEveryVersionOrBuildChange) {
  std::vector<std::string> images = {"guide_1", "guide_2", "guide_3"};
  QKLGuideManager first(*defaults_, "3.2.1.100", images);
  EXPECT_TRUE(first.shouldShow());
  first.hasShown();
  // A second manager on the same defaults, so the answer has to come from the stored mark and not
  // from the first object's memory.
  EXPECT_FALSE(QKLGuideManager(*defaults_, "3.2.1.100", images).shouldShow());
  EXPECT_TRUE(QKLGuideManager(*defaults_, "3.2.1.101", images).shouldShow());
  EXPECT_FALSE(QKLGuideManager(*defaults_, "3.2.1.101", {}).shouldShow());  // no page to show
}

TEST_F(GuideManagerTest, PagesTurnWithoutWrappingAndOnlyTheLastHasTheButton) {
  QKLGuideManager guide(*defaults_, "1.0.1", {"a", "b", "c"});
  auto firstPage = guide.viewControllerAtIndex(0);
  ASSERT_TRUE(firstPage);
  // Both ends give an empty page, so turning back from the first page does not lead to the last.
  EXPECT_FALSE(guide.pageBefore(*firstPage));
  EXPECT_FALSE(firstPage->showButton);
  auto last = guide.pageAfter(*guide.pageAfter(*firstPage));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->imageName, "c");
  EXPECT_TRUE(last->showButton);
  EXPECT_FALSE(guide.pageAfter(*last));
  EXPECT_FALSE(guide.viewControllerAtIndex(3));
  EXPECT_FALSE(guide.viewControllerAtIndex(-1));
}

TEST(RootScreenRuleTest, GuideThenSplashThenMainOrLogin) {
  // The first flag outranks the others; each later row clears or sets one more to reach the next
  // choice.
  EXPECT_EQ(chooseRootScreen(true, true, true, false), RootScreen::kGuide);
  EXPECT_EQ(chooseRootScreen(false, true, true, false), RootScreen::kSplash);
  EXPECT_EQ(chooseRootScreen(false, true, true, true), RootScreen::kMain);
  EXPECT_EQ(chooseRootScreen(false, false, true, false), RootScreen::kLogin);
  EXPECT_EQ(chooseRootScreen(false, true, false, false), RootScreen::kMain);
}

}  // namespace
}  // namespace qkl
