// A completed role switch closes every report screen: its tab's navigation returns to its root
// with whatever was pushed above; a switch announced before a screen was made, or one that did
// not complete, leaves it open; offscreen.

#include <gtest/gtest.h>

#include "reports/screens/ReportScreenServices.h"
#include "reports/screens/ReportScreens.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

class ReportRoleSwitchTest : public ::testing::Test {
 protected:
  ReportRoleSwitchTest() {
    ReportScreenServices services;
    services.roleSwitchChannel = &roles_;
    registerReportScreens(registry_, services);
    navigation_ = std::make_shared<NavigationController>(root_);
    window_.setRootViewController(navigation_);
    window_.resize(375, 667);
    window_.show();
    test::settle();
  }
  ~ReportRoleSwitchTest() override { window_.setRootViewController(nullptr); }

  std::shared_ptr<ViewController> push(const std::string& className) {
    auto screen = registry_.instantiate(className);
    EXPECT_TRUE(screen) << className;
    if (screen) navigation_->pushViewController(screen, false);
    test::settle();
    return screen;
  }
  void announce(std::optional<bool> value) {
    roles_.leadingTerminal().sendNext(value);
    test::settle();
  }

  test::ApplicationScope app_;
  Channel<std::optional<bool>> roles_;
  ScreenRegistry registry_;
  Window window_;
  std::shared_ptr<ViewController> root_ = std::make_shared<ViewController>();
  std::shared_ptr<NavigationController> navigation_;
};

TEST_F(ReportRoleSwitchTest, EachReportScreenReturnsItsTabToTheRootWithThePagesAboveIt) {
  for (const char* name : {"QKLBehaveBrowseViewController", "QKLBehaveCategoryViewController",
                           "QKLBehaveRecordViewController", "QKLReportParentController", "QKLCount4BehaviorController",
                           "HomeworkStatisticsController", "QKLStatisticClassListViewController"}) {
    SCOPED_TRACE(name);
    push(name);
    auto above = std::make_shared<ViewController>();  // the report page's browser, say
    navigation_->pushViewController(above, false);
    test::settle();
    ASSERT_EQ(navigation_->viewControllers().size(), 3u);
    announce(true);
    ASSERT_EQ(navigation_->viewControllers().size(), 1u);
    EXPECT_EQ(navigation_->topViewController(), root_);
  }
}

TEST_F(ReportRoleSwitchTest, OnlyACompletedSwitchAfterTheScreenWasMadeClosesIt) {
  announce(true);  // an earlier switch, kept by the channel for late listeners
  auto screen = push("QKLReportParentController");
  ASSERT_EQ(navigation_->viewControllers().size(), 2u);
  announce(std::nullopt);
  announce(false);
  EXPECT_EQ(navigation_->topViewController(), screen);
  std::weak_ptr<ViewController> gone = screen;
  screen.reset();
  announce(true);
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
  EXPECT_TRUE(gone.expired()) << "the closed screen is released";
}

}  // namespace
}  // namespace qkl
