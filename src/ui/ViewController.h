#ifndef QKL_UI_VIEWCONTROLLER_H_
#define QKL_UI_VIEWCONTROLLER_H_

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/NavigationItem.h"
#include "ui/TabBarItem.h"

namespace qkl {

class NavigationController;
class TabBarController;
class Window;

enum class ModalPresentationStyle {
  kFullScreen,      // covers the screens below, which disappear
  kOverFullScreen,  // drawn over the screens below, which stay (alerts, sheets, overlays)
};

// One screen: it owns its view (made on first use by loadView(), then viewDidLoad()), learns of
// its appearance through the will/did appear/disappear calls, describes its navigation bar in
// navigationItem() and its tab in tabBarItem(), and presents other screens modally.
//
// Screens are held by std::shared_ptr (make them with std::make_shared): containers and windows
// keep their screens alive; a screen keeps the screen it presents alive until dismissal.
//
// Life cycle: every appearance is begun and ended once: viewWillAppear, viewDidAppear, then at
// most one viewWillDisappear, viewDidDisappear, and so on. A container forwards the calls to the
// children it shows. Nothing appears before it is in a shown Window.
// Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  ViewController();
  virtual ~ViewController();

  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // The root view, loaded on first call. The screen owns it.
  QWidget* view();
  bool isViewLoaded() const { return !view_.isNull(); }

  // Sets the navigation item's title and, when the tab item has none, the tab title.
  const std::string& title() const { return title_; }
  void setTitle(std::string title);

  NavigationItem* navigationItem() { return &navigationItem_; }
  TabBarItem* tabBarItem() { return &tabBarItem_; }

  // Containment. A child's view is placed by its parent.
  ViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  void addChildViewController(std::shared_ptr<ViewController> child);
  void removeFromParentViewController();
  // The nearest navigation / tab container above this screen (this one included), or nullptr.
  NavigationController* navigationController() const;
  TabBarController* tabBarController() const;

  // Modal presentation. `presented` covers the window above the screens shown so far; the
  // completion runs when it is on screen. Refused with a logged reason (and no completion) when
  // this screen is not in a window or already presents a screen.
  void presentViewController(std::shared_ptr<ViewController> presented, bool animated,
                             std::function<void()> completion = {});
  // Dismisses the screen this one presents (with everything above it), or, when it presents
  // none, the presented screen that contains this one. The completion runs afterwards, also
  // when there was nothing to dismiss.
  void dismissViewController(bool animated, std::function<void()> completion = {});
  ViewController* presentingViewController() const { return presenting_.lock().get(); }
  ViewController* presentedViewController() const { return presented_.get(); }
  // Default: kFullScreen.
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }

  // Hide the tab bar while this screen is on a navigation stack inside a tab. Default: false.
  bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBar_ = hides; }
  // Hide the navigation bar while this screen is the top of its stack. Default: false.
  bool prefersNavigationBarHidden() const { return prefersBarHidden_; }
  void setPrefersNavigationBarHidden(bool hidden);

  // The window showing this screen's view, or nullptr.
  Window* window() const;
  // True between viewDidAppear and viewWillDisappear.
  bool isAppeared() const { return appearance_ == Appearance::kAppeared; }
  // True from viewWillAppear to viewWillDisappear: containers change their shown child with
  // life-cycle calls only then.
  bool isAppearedOrAppearing() const {
    return appearance_ == Appearance::kAppeared || appearance_ == Appearance::kAppearing;
  }

  // Life-cycle hooks; the defaults do nothing. Subclasses need not call them.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) {}
  virtual void viewDidAppear(bool animated) {}
  virtual void viewWillDisappear(bool animated) {}
  virtual void viewDidDisappear(bool animated) {}
  // After the view changed size (and once when it first gets one).
  virtual void viewDidLayoutSubviews() {}
  // The user tapped the tab of this screen while it was already selected (a navigation
  // controller passes it to its top screen).
  virtual void tabBarItemDidReselect() {}

  // Called by containers and windows around a change of what is on screen. Calls that do not
  // change the appearance (appearing twice) are ignored.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();

  // The screen whose root view is `view` or contains it, or nullptr.
  static ViewController* controllerOfView(const QWidget* view);

  // One observer of every screen's appearance (page views, statistics), told just before
  // viewWillAppear and viewWillDisappear and just after viewDidAppear. Empty: none.
  enum class AppearanceEvent { kWillAppear, kDidAppear, kWillDisappear };
  static void setAppearanceObserver(std::function<void(ViewController&, AppearanceEvent)> observer);

 protected:
  // For loadView() overrides. Takes ownership of `view`.
  void setView(QWidget* view);
  // The children that appear and disappear with this screen. Default: all children.
  virtual std::vector<ViewController*> childrenForAppearance() const;

 private:
  friend class Window;
  enum class Appearance { kDisappeared, kAppearing, kAppeared, kDisappearing };
  class ViewEvents;

  std::string title_;
  QPointer<QWidget> view_;
  ViewEvents* viewEvents_ = nullptr;  // owned by view_
  NavigationItem navigationItem_;
  TabBarItem tabBarItem_;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::weak_ptr<ViewController> presenting_;
  std::shared_ptr<ViewController> presented_;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::kFullScreen;
  bool hidesBottomBar_ = false;
  bool prefersBarHidden_ = false;
  Appearance appearance_ = Appearance::kDisappeared;
  bool transitionAnimated_ = false;
  std::vector<std::weak_ptr<ViewController>> forwarded_;
};

}  // namespace qkl

#endif  // QKL_UI_VIEWCONTROLLER_H_
