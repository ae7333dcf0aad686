// The role-switch button of the profile page: offered only to an account of several roles that is
// not a visitor, drawn in its own font and colours 8 points from the bar's edge, and a tap opens
// the role choice on the profile page's stack.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "shell/screens/MainTabBarController.h"
#include "ui/Button.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

class MainTabBarTest : public ::testing::Test {
 protected:
  void TearDown() override { window_.setRootViewController(nullptr); }

  // Shows the tabs of `role` on the profile tab.
  MainTabBarController& show(int32_t role, size_t roleCount) {
    MainTabBarController::Config config;
    config.role = role;
    config.roleCount = roleCount;
    config.tabTitles = {"消息", "班级圈", "课程", "我"};
    tabs_ = std::make_shared<MainTabBarController>(std::move(config));
    window_.resize(375, 667);
    window_.setRootViewController(tabs_);
    window_.show();
    tabs_->setSelectedIndex(static_cast<int>(tabs_->viewControllers().size()) - 1);
    test::settle();
    return *tabs_;
  }
  NavigationController* profile() {
    return dynamic_cast<NavigationController*>(tabs_->viewControllers().back().get());
  }
  NavigationBar* profileBar() { return profile()->navigationBar(); }

  // Whether `button` drawn in its current state has a pixel of about `color`.
  static bool drawsColor(QWidget* button, const QColor& color) {
    const QImage image = button->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (std::abs(pixel.red() - color.red()) <= 3 && std::abs(pixel.green() - color.green()) <= 3 &&
            std::abs(pixel.blue() - color.blue()) <= 3) {
          return true;
        }
      }
    }
    return false;
  }

  test::ApplicationScope app_;
  Window window_;
  std::shared_ptr<MainTabBarController> tabs_;
};

TEST_F(MainTabBarTest, ARoleSwitchButtonInItsOwnLookAtTheBarsEdgeOpensTheRoleChoice) {
  show(0, 2);
  ASSERT_TRUE(tabs_->hasRoleSwitchButton());
  ASSERT_EQ(profileBar()->rightButtons().size(), 1u) << "the space before it is no button";
  auto* button = dynamic_cast<Button*>(profileBar()->rightButtons()[0]);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->title(), MainTabBarController::kRoleSwitchTitle);
  EXPECT_EQ(button->font().pixelSize(), 15);
  EXPECT_EQ(button->size(), button->sizeHint()) << "sized to fit its title";
  // The bar's margin for views of a screen's own (16) less the space of -8.
  EXPECT_EQ(button->geometry().right() + 1, profileBar()->width() - 8);
  EXPECT_NEAR(button->geometry().top() + button->height() / 2.0,
              NavigationBar::kStatusBarHeight + NavigationBar::kBarHeight / 2.0, 0.5)
      << "centred on the bar's row";

  const QColor green(0x39, 0xb5, 0x4a);
  const QColor pale = QColor::fromRgbF(0.7137f, 0.8941f, 0.7216f);
  EXPECT_TRUE(drawsColor(button, green));
  button->setEnabled(false);
  EXPECT_TRUE(drawsColor(button, pale));
  EXPECT_FALSE(drawsColor(button, green));
  button->setEnabled(true);

  const size_t depth = profile()->viewControllers().size();
  QTest::mouseClick(button, Qt::LeftButton);
  test::settle();
  EXPECT_EQ(profile()->viewControllers().size(), depth + 1) << "the role choice on the profile page's stack";
}

TEST_F(MainTabBarTest, NoRoleSwitchButtonForOneRoleOrForAVisitor) {
  struct Case {
    int32_t role;
    size_t roleCount;
  };
  for (const Case& c : {Case{0, 1}, Case{MainTabBarController::kVisitorRole, 3}}) {
    SCOPED_TRACE(testing::Message() << "role " << c.role << ", " << c.roleCount << " roles");
    show(c.role, c.roleCount);
    EXPECT_FALSE(tabs_->hasRoleSwitchButton());
    EXPECT_TRUE(profileBar()->rightButtons().empty());
  }
}

// The tabs not chosen are not built (their stacks, bars and screens); one is built when chosen,
// its bar in the look of the others even where the application set no look of its own.
TEST_F(MainTabBarTest, ATabIsBuiltWhenChosenWithTheBarsLook) {
  MainTabBarController& tabs = show(0, 1);  // on the profile tab
  auto navigation = [&](size_t index) { return dynamic_cast<NavigationController*>(tabs.viewControllers().at(index).get()); };
  EXPECT_FALSE(navigation(1)->isViewLoaded());
  EXPECT_FALSE(navigation(2)->viewControllers().front()->isViewLoaded());
  tabs.setSelectedIndex(1);
  test::settle();
  ASSERT_TRUE(navigation(1)->viewControllers().front()->isViewLoaded());
  EXPECT_EQ(navigation(1)->navigationBar()->tintColor(), QColor(0x39, 0xb5, 0x4a));
  EXPECT_EQ(profileBar()->tintColor(), QColor(0x39, 0xb5, 0x4a));
  EXPECT_FALSE(navigation(2)->isViewLoaded());
}

}  // namespace
}  // namespace qkl
