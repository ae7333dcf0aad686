#ifndef QKL_UI_NAVIGATIONCONTROLLER_H_
#define QKL_UI_NAVIGATIONCONTROLLER_H_

#include <functional>
#include <memory>
#include <vector>

#include "ui/NavigationBar.h"
#include "ui/ViewController.h"

namespace qkl {

// A stack of screens with a navigation bar: the top screen fills the area under the bar, the bar
// shows its navigation item and a back button that pops it. Pushing and popping run the life
// cycle of the screens that are covered and uncovered (when the controller is on screen).
// Main thread only.
class NavigationController : public ViewController {
 public:
  // With `root` as the first screen (nullptr: an empty stack).
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);

  // Pushes `controller` on top. Ignored when it is already on a stack or presented.
  //
  // A guarded push: once a push has shown its screen, further pushes are dropped until the event
  // loop has turned, so that two taps or links handled in a row (a row and the link it opens, a
  // notification and a link) put one screen on top, not two. Pushes onto a stack that is not on
  // screen (building it) are not guarded.
  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // True from a guarded push until the event loop has turned.
  bool isPushPending() const { return pushPending_; }
  // Pops the top screen and returns it; the root is never popped (nullptr then).
  std::shared_ptr<ViewController> popViewController(bool animated);
  // Pops every screen above the root and returns them, bottom first.
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  // Pops the screens above `controller` and returns them, bottom first; none when `controller`
  // is not on this stack.
  std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller,
                                                                   bool animated);
  // Replaces the whole stack (the last is the top).
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }
  std::shared_ptr<ViewController> topViewController() const;
  // The screen the top screen presents, else the top screen.
  ViewController* visibleViewController() const;

  NavigationBar* navigationBar();
  // Runs `style` on the bar: now when the view is loaded, else once it is made. Styling a stack
  // that is not shown yet (a tab not chosen) then builds neither its bar nor its screens.
  void styleNavigationBar(std::function<void(NavigationBar&)> style);
  // The bar is hidden when this is set or when the top screen prefers it hidden. Default: false.
  bool isNavigationBarHidden() const;
  void setNavigationBarHidden(bool hidden, bool animated);

  // For ViewController: a screen of the stack changed its navigation item or bar preference.
  void navigationItemChanged(ViewController* controller);

  void tabBarItemDidReselect() override;
  void loadView() override;

 protected:
  std::vector<ViewController*> childrenForAppearance() const override;

 private:
  void transition(std::vector<std::shared_ptr<ViewController>> stack, bool animated);
  void layoutContent();
  void updateBar();

  NavigationBar* bar_ = nullptr;
  std::vector<std::function<void(NavigationBar&)>> barStyles_;  // until the bar is made
  bool barHidden_ = false;
  // While loadView() loads the top screen's view.
  bool loadingTop_ = false;
  bool pushPending_ = false;
  // Ends with the controller: a pending guard's release then does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_UI_NAVIGATIONCONTROLLER_H_
