#ifndef QKL_UI_TABBARCONTROLLER_H_
#define QKL_UI_TABBARCONTROLLER_H_

#include <functional>
#include <memory>
#include <vector>

#include "ui/TabBar.h"
#include "ui/ViewController.h"

namespace qkl {

// Screens side by side behind a tab bar: the selected one fills the area above the bar. A tap on
// another tab selects it (the old screen disappears, the new one appears); a tap on the selected
// tab is reported to that screen's tabBarItemDidReselect(). The bar hides while the selected
// navigation stack holds a screen that hides the bottom bar.
// Main thread only.
class TabBarController : public ViewController {
 public:
  TabBarController() = default;

  // Replaces the tabs; selects the first (or keeps the selected index when it still exists).
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }

  // -1 when there are no tabs. Selecting an index out of range is ignored.
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index);
  std::shared_ptr<ViewController> selectedViewController() const;

  // Runs before a tap selects another tab; returning false keeps the current one. Default: none
  // (every tap selects).
  void setShouldSelect(std::function<bool(ViewController&)> block) { shouldSelect_ = std::move(block); }
  // Runs after every tap, once the tapped tab is selected (also a re-tap). Default: none.
  void setDidSelect(std::function<void(ViewController&)> block) { didSelect_ = std::move(block); }

  TabBar* tabBar();

  // For NavigationController: the selected stack changed.
  void updateTabBarVisibility();

  void loadView() override;

 protected:
  std::vector<ViewController*> childrenForAppearance() const override;

 private:
  void tapped(int index);
  void select(int index, bool animated);
  void layoutContent();
  bool tabBarHidden() const;

  TabBar* bar_ = nullptr;
  int selected_ = -1;
  std::function<bool(ViewController&)> shouldSelect_;
  std::function<void(ViewController&)> didSelect_;
};

}  // namespace qkl

#endif  // QKL_UI_TABBARCONTROLLER_H_
