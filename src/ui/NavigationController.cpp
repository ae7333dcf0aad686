/*
 * Keeps a stack of screens as child view controllers, the last one on top, and shows the top one
 * below a shared bar. Pushes, pops and replacements each work out a new stack and hand it to
 * transition(), which changes the children, moves the views and sends the appearance calls. The
 * view is made late, so the stack may change before bar_ exists; code using the bar checks
 * isViewLoaded() or loads the view first.
 */
#include "ui/NavigationController.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "foundation/Log.h"

#include "ui/TabBarController.h"
#include "ui/View.h"

namespace qkl {

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  if (root) addChildViewController(std::move(root));
}

void NavigationController::loadView() {
  auto* view = new View();
  view->setBackgroundColor(Qt::white);
  // It covers the window: the window's background under it is never seen.
  view->setOpaqueWhenFilled(true);
  bar_ = new NavigationBar(view);
  bar_->setBackAction([this] { popViewController(true); });
  // The list is emptied before the styles run, and bar_ is already set, so a style that asks for
  // another has it applied at once.
  for (auto& style : std::exchange(barStyles_, {})) style(*bar_);
  view->setLayoutBlock([this](View&) { layoutContent(); });
  setView(view);
  if (auto top = topViewController()) {
    // The top screen sets its title and bar items as its view loads: the bar is filled once,
    // below, instead of at each of them.
    loadingTop_ = true;
    QWidget* topView = top->view();
    loadingTop_ = false;
    topView->setParent(view);
    topView->show();
  }
  updateBar();
}

NavigationBar* NavigationController::navigationBar() {
  // Loads the view if needed, since loadView() is what makes bar_.
  view();
  return bar_;
}

void NavigationController::styleNavigationBar(std::function<void(NavigationBar&)> style) {
  if (bar_ != nullptr) {
    style(*bar_);
  } else {
    barStyles_.push_back(std::move(style));
  }
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return childViewControllers().empty() ? nullptr : childViewControllers().back();
}

ViewController* NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (!top) return nullptr;
  if (auto* presented = top->presentedViewController()) return presented;
  return top.get();
}

std::vector<ViewController*> NavigationController::childrenForAppearance() const {
  if (auto top = topViewController()) return {top.get()};
  return {};
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  // A screen has one container at a time: one already in a stack or being presented is refused.
  if (!controller || controller->parentViewController() || controller->presentingViewController()) return;
  if (pushPending_) {
    QKL_LOG_DEBUG("push of another screen while one is being shown: dropped");
    return;
  }
  auto stack = viewControllers();
  stack.push_back(std::move(controller));
  transition(std::move(stack), animated);
  // Off screen, several pushes in a row are accepted, so a stack can be built up before it is
  // shown.
  if (!isAppearedOrAppearing()) return;
  pushPending_ = true;
  std::weak_ptr<bool> alive = alive_;
  // The flag falls on the next turn of the event loop, so two pushes from one event keep the
  // first. The controller may be destroyed before that, hence the check of alive before touching a
  // member.
  QTimer::singleShot(0, [this, alive] {
    if (!alive.expired()) pushPending_ = false;
  });
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  // The root stays: a stack of one or none pops nothing.
  if (viewControllers().size() < 2) return nullptr;
  auto stack = viewControllers();
  auto popped = stack.back();
  stack.pop_back();
  transition(std::move(stack), animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  if (viewControllers().empty()) return {};
  return popToViewController(viewControllers().front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* controller, bool animated) {
  auto stack = viewControllers();
  auto found = std::find_if(stack.begin(), stack.end(), [controller](const auto& vc) { return vc.get() == controller; });
  if (found == stack.end()) return {};
  // With the stack A, B, C, D and B as the target, C and D are returned in that order and A, B
  // remain. A target already on top, or not in the stack, gives an empty result and no transition.
  std::vector<std::shared_ptr<ViewController>> popped(found + 1, stack.end());
  if (popped.empty()) return {};
  stack.erase(found + 1, stack.end());
  transition(std::move(stack), animated);
  return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
  std::vector<std::shared_ptr<ViewController>> stack;
  for (auto& vc : controllers) {
    if (!vc) continue;
    // A screen listed twice keeps its first place.
    if (std::find(stack.begin(), stack.end(), vc) != stack.end()) continue;
    if (vc->parentViewController() && vc->parentViewController() != this) continue;
    stack.push_back(std::move(vc));
  }
  transition(std::move(stack), animated);
}

void NavigationController::transition(std::vector<std::shared_ptr<ViewController>> stack, bool animated) {
  const auto oldTop = topViewController();
  const auto newTop = stack.empty() ? nullptr : stack.back();
  const bool onScreen = isAppearedOrAppearing();
  const bool topChanges = oldTop != newTop;
  // Keeps the popped screens alive until their calls are done.
  const auto old = viewControllers();

  // The begin calls come before any view moves and the end calls after all have, so screens get
  // them around the whole change. Nothing is sent when the top stays the same.
  if (onScreen && topChanges) {
    if (oldTop) oldTop->beginAppearanceTransition(false, animated);
    if (newTop) newTop->beginAppearanceTransition(true, animated);
  }
  for (const auto& vc : old) {
    if (std::find(stack.begin(), stack.end(), vc) == stack.end()) {
      // isViewLoaded() is asked first because view() would load a view just to remove it.
      // Detaching matters too: Qt deletes child widgets with their parent, and the popped screen
      // may outlive this one.
      if (vc->isViewLoaded() && isViewLoaded() && vc->view()->parentWidget() == view()) {
        vc->view()->hide();
        vc->view()->setParent(nullptr);
      }
      vc->removeFromParentViewController();
    }
  }
  // Children keep the stack's order.
  for (const auto& vc : old) vc->removeFromParentViewController();
  // Adding puts a child last, so going from A, B to B, A needs all of them removed first.
  for (const auto& vc : stack) addChildViewController(vc);
  if (isViewLoaded()) {
    for (const auto& vc : stack) {
      if (vc != newTop && vc->isViewLoaded()) vc->view()->hide();
    }
    if (newTop) {
      QWidget* view = newTop->view();
      if (view->parentWidget() != this->view()) view->setParent(this->view());
      view->show();
    }
    // Comes after the children are in place, as the bar's items are read from them.
    updateBar();
  }
  if (onScreen && topChanges) {
    if (oldTop) oldTop->endAppearanceTransition();
    if (newTop) newTop->endAppearanceTransition();
  }
  if (auto* tab = tabBarController()) tab->updateTabBarVisibility();
}

bool NavigationController::isNavigationBarHidden() const {
  auto top = topViewController();
  return barHidden_ || (top && top->prefersNavigationBarHidden());
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  if (isViewLoaded()) updateBar();
}

void NavigationController::navigationItemChanged(ViewController* controller) {
  if (!isViewLoaded() || loadingTop_) return;
  const auto& stack = viewControllers();
  // The top item and the one below it (its back title) are shown.
  const size_t count = stack.size();
  // Three screens start at index 1, one starts at 0. The test keeps the unsigned count - 2 from
  // wrapping round on a short stack.
  for (size_t i = count >= 2 ? count - 2 : 0; i < count; ++i) {
    if (stack[i].get() == controller) {
      updateBar();
      return;
    }
  }
}

void NavigationController::tabBarItemDidReselect() {
  if (auto top = topViewController()) top->tabBarItemDidReselect();
}

void NavigationController::updateBar() {
  const auto& stack = viewControllers();
  NavigationItem* top = stack.empty() ? nullptr : stack.back()->navigationItem();
  NavigationItem* below = stack.size() >= 2 ? stack[stack.size() - 2]->navigationItem() : nullptr;
  // A null below, as for the root, leaves the bar without a back button.
  bar_->setItems(top, below);
  bar_->setVisible(!isNavigationBarHidden());
  layoutContent();
}

void NavigationController::layoutContent() {
  if (!isViewLoaded()) return;
  QWidget* view = this->view();
  // With the bar shown, a 500-high view gives the screen 436 from y 64; with it hidden, all 500
  // from 0.
  const int barHeight = isNavigationBarHidden() ? 0 : NavigationBar::kHeight;
  bar_->setGeometry(0, 0, view->width(), NavigationBar::kHeight);
  // A screen's view parented after the bar would otherwise be stacked above it.
  bar_->raise();
  if (auto top = topViewController(); top && top->isViewLoaded()) {
    top->view()->setGeometry(0, barHeight, view->width(), std::max(0, view->height() - barHeight));
  }
}

}  // namespace qkl
