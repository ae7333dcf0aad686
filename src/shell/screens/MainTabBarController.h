#ifndef QKL_SHELL_SCREENS_MAINTABBARCONTROLLER_H_
#define QKL_SHELL_SCREENS_MAINTABBARCONTROLLER_H_

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/TabDotSource.h"
#include "foundation/Disposable.h"
#include "ui/TabBarController.h"

namespace qkl {

class QKLStatisticManager;
class ScreenRegistry;

// The signed-in user's tabs: messages, class circle, course and profile (the visitor role 7 gets
// news, course and profile), titled by the sign-in reply. A tab whose screen this build lacks
// shows a placeholder with the tab's title. The profile page gets the role-switch button when the
// account has more than one role (never for a visitor). Tab dots follow the dot source; a tap on
// the selected tab is reported to it. After a role switch updateForRole() gives the new role's
// tabs without replacing the controller.
// Main thread only.
class MainTabBarController : public TabBarController {
 public:
  static constexpr int kVisitorRole = 7;
  static constexpr const char* kRoleSwitchTitle = "角色切换";

  struct Config {
    int32_t role = 0;
    size_t roleCount = 1;
    std::array<std::optional<std::string>, 4> tabTitles;  // tabBar1 .. tabBar4
    ScreenRegistry* registry = nullptr;
    std::shared_ptr<TabDotSource> dots;
    std::shared_ptr<QKLStatisticManager> statistics;
  };

  explicit MainTabBarController(Config config);
  ~MainTabBarController() override;

  // The tabs of another role of the same account: a switch between two roles with the same tabs
  // keeps the tab screens and the selection and updates titles and the role-switch button; a
  // switch to or from the visitor role builds the other tab set and keeps the selected tab when
  // it is in both (course, profile). Every dot is hidden until the dot source sends again. Empty
  // collaborators in `config` keep the current ones.
  void updateForRole(Config config);

  // The profile page's role-switch action (the button's tap).
  void switchRole();
  bool hasRoleSwitchButton() const { return roleSwitch_; }

  void viewDidLoad() override;

 private:
  void buildTabs();
  void installRoleSwitchButton();
  std::shared_ptr<ViewController> makeTab(const char* className, const std::optional<std::string>& title,
                                          const char* imageName);
  void applyDots(const TabDotSource::Dots& dots);

  Config config_;
  std::weak_ptr<ViewController> profile_;
  std::vector<std::string> tabKinds_;    // what each tab is ("course", "profile", ...), in order
  std::vector<size_t> tabTitles_;        // which of the four titles each tab shows
  bool roleSwitch_ = false;
  int lastSelected_ = 0;
  ScopedDisposable dotSubscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_MAINTABBARCONTROLLER_H_
