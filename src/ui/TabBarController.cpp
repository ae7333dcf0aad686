/*
 * Shows one child controller's view at a time and keeps a tab bar over its bottom edge. Taps on
 * another tab and setSelectedIndex() go through select(), while setViewControllers() swaps the
 * whole child list; both wrap a change of screen in begin and end appearance transitions when on
 * screen. selected_ indexes the child list, so the two must change together. bar_ exists only once
 * loadView() has run, which fills it from the current state.
 */
#include "ui/TabBarController.h"

#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {

void TabBarController::loadView() {
  auto* view = new View();
  view->setBackgroundColor(Qt::white);
  bar_ = new TabBar(view);
  bar_->setTapAction([this](int index) { tapped(index); });
  view->setLayoutBlock([this](View&) { layoutContent(); });
  setView(view);
  std::vector<TabBarItem*> items;
  for (const auto& vc : viewControllers()) items.push_back(vc->tabBarItem());
  bar_->setItems(items);
  bar_->setSelectedIndex(selected_);
  if (auto selected = selectedViewController()) {
    selected->view()->setParent(view);
    selected->view()->show();
  }
}

TabBar* TabBarController::tabBar() {
  // Called for its effect: it loads the view if needed, so bar_ is set before it is returned.
  view();
  return bar_;
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(viewControllers().size())) return nullptr;
  return viewControllers()[static_cast<size_t>(selected_)];
}

std::vector<ViewController*> TabBarController::childrenForAppearance() const {
  if (auto selected = selectedViewController()) return {selected.get()};
  return {};
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  const bool onScreen = isAppearedOrAppearing();
  auto oldSelected = selectedViewController();
  // A copy, because removing children below changes the list that viewControllers() refers to.
  const auto old = viewControllers();
  // With selected_ 3 and two new tabs this gives 1; with -1 it gives 0. An empty list is handled
  // apart, as std::clamp needs an upper bound not below the lower.
  int index = controllers.empty() ? -1 : std::clamp(selected_, 0, static_cast<int>(controllers.size()) - 1);
  auto newSelected = index >= 0 ? controllers[static_cast<size_t>(index)] : nullptr;
  // Compares controllers, not indexes: another screen at the same index still gets its
  // transitions.
  const bool changes = oldSelected != newSelected;
  if (onScreen && changes) {
    if (oldSelected) oldSelected->beginAppearanceTransition(false, false);
    if (newSelected) newSelected->beginAppearanceTransition(true, false);
  }
  for (const auto& vc : old) {
    // Checks isViewLoaded() first so that view() does not load a screen just to detach it.
    if (vc->isViewLoaded() && isViewLoaded() && vc->view()->parentWidget() == view()) {
      vc->view()->hide();
      vc->view()->setParent(nullptr);
    }
    vc->removeFromParentViewController();
  }
  for (auto& vc : controllers) addChildViewController(vc);
  selected_ = index;
  if (isViewLoaded()) {
    std::vector<TabBarItem*> items;
    for (const auto& vc : viewControllers()) items.push_back(vc->tabBarItem());
    bar_->setItems(items);
    bar_->setSelectedIndex(selected_);
    if (newSelected) {
      newSelected->view()->setParent(view());
      newSelected->view()->show();
    }
    layoutContent();
  }
  if (onScreen && changes) {
    if (oldSelected) oldSelected->endAppearanceTransition();
    if (newSelected) newSelected->endAppearanceTransition();
  }
}

void TabBarController::setSelectedIndex(int index) {
  if (index < 0 || index >= static_cast<int>(viewControllers().size())) return;
  select(index, false);
}

void TabBarController::tapped(int index) {
  // Holds a shared reference, so the screen outlives callbacks that replace the tabs.
  auto tapped = viewControllers()[static_cast<size_t>(index)];
  if (index == selected_) {
    tapped->tabBarItemDidReselect();
  } else {
    if (shouldSelect_ && !shouldSelect_(*tapped)) return;
    select(index, false);
  }
  if (didSelect_) didSelect_(*tapped);
}

// Expects an index in range; setSelectedIndex() checks it beforehand.
void TabBarController::select(int index, bool animated) {
  if (index == selected_) return;
  auto oldSelected = selectedViewController();
  auto newSelected = viewControllers()[static_cast<size_t>(index)];
  const bool onScreen = isAppearedOrAppearing();
  if (onScreen) {
    if (oldSelected) oldSelected->beginAppearanceTransition(false, animated);
    newSelected->beginAppearanceTransition(true, animated);
  }
  selected_ = index;
  if (isViewLoaded()) {
    if (oldSelected && oldSelected->isViewLoaded()) oldSelected->view()->hide();
    QWidget* view = newSelected->view();
    // The old view stays a hidden child, so coming back needs no new parent. QWidget::setParent()
    // hides a widget, hence show() afterwards.
    if (view->parentWidget() != this->view()) view->setParent(this->view());
    view->show();
    bar_->setSelectedIndex(index);
    layoutContent();
  }
  if (onScreen) {
    if (oldSelected) oldSelected->endAppearanceTransition();
    newSelected->endAppearanceTransition();
  }
}

bool TabBarController::tabBarHidden() const {
  auto* nav = dynamic_cast<NavigationController*>(selectedViewController().get());
  if (!nav) return false;
  // Looks at the whole stack, not just its top, so screens pushed above a hiding one keep the bar
  // hidden.
  for (const auto& vc : nav->viewControllers()) {
    if (vc->hidesBottomBarWhenPushed()) return true;
  }
  return false;
}

void TabBarController::updateTabBarVisibility() {
  if (isViewLoaded()) layoutContent();
}

void TabBarController::layoutContent() {
  if (!isViewLoaded()) return;
  QWidget* view = this->view();
  const bool hidden = tabBarHidden();
  bar_->setVisible(!hidden);
  const int barHeight = hidden ? 0 : TabBar::kHeight;
  bar_->setGeometry(0, view->height() - TabBar::kHeight, view->width(), TabBar::kHeight);
  // A view parented after the bar is stacked above it, so the bar is raised again on each layout.
  bar_->raise();
  if (auto selected = selectedViewController(); selected && selected->isViewLoaded()) {
    selected->view()->setGeometry(0, 0, view->width(), std::max(0, view->height() - barHeight));
  }
}

}  // namespace qkl
