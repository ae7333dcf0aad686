/*
 * Ties a controller to a view that is built on first use, and keeps controllers in a tree. The
 * view carries a pointer back to its controller as a dynamic property, and an event filter reports
 * its resizes. Parents hold their children by shared pointer, while children point back with a raw
 * pointer that has to be cleared by hand. Appearance changes run in two steps, begin and end,
 * which pass down the tree.
 */
#include "ui/ViewController.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QVariant>
#include <algorithm>

#include "foundation/Log.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr const char* kControllerProperty = "qkl.viewController";

}  // namespace

// Reports size changes of the root view to its controller. A scroll area sizes its visible area
// only after its own resize has been reported, so the resize of that area is reported too: a
// controller that lays out by it sees the new size.
class ViewController::ViewEvents : public QObject {
 public:
  // Being a child of the view, the filter is deleted along with it; the controller only has to
  // detach it.
  ViewEvents(ViewController* owner, QWidget* view) : QObject(view), owner_(owner) {
    view->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view)) area->viewport()->installEventFilter(this);
  }
  void detach() { owner_ = nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (owner_ && event->type() == QEvent::Resize) owner_->viewDidLayoutSubviews();
    return QObject::eventFilter(watched, event);
  }

 private:
  ViewController* owner_;
};

ViewController::ViewController() {
  // The search for a navigation controller starts at this controller, so one that is itself a
  // navigation controller finds itself; the nav != this test keeps it from reporting its own item
  // to itself.
  QObject::connect(&navigationItem_, &NavigationItem::changed, [this] {
    if (auto* nav = navigationController(); nav && nav != this) nav->navigationItemChanged(this);
  });
}

ViewController::~ViewController() {
  // Children may outlive this controller through other shared pointers, so their raw parent
  // pointer must not be left dangling.
  for (auto& child : children_) child->parent_ = nullptr;
  if (viewEvents_ && view_) viewEvents_->detach();
  if (view_) {
    view_->setProperty(kControllerProperty, QVariant());
    delete view_.data();
  }
}

// An override of loadView() must call setView() before anything asks for view(), which would
// otherwise call loadView() again. By the time viewDidLoad() runs the view is set, so view() can
// be used there.
QWidget* ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) setView(new View());
    viewDidLoad();
  }
  return view_.data();
}

void ViewController::loadView() {
  auto* view = new View();
  view->setBackgroundColor(Qt::white);
  setView(view);
}

void ViewController::setView(QWidget* view) {
  if (view_ == view) return;
  if (view_) {
    // Detached before the delete, so a resize during the view's teardown no longer reaches the
    // controller.
    if (viewEvents_) viewEvents_->detach();
    view_->setProperty(kControllerProperty, QVariant());
    delete view_.data();
  }
  view_ = view;
  viewEvents_ = nullptr;
  if (view) {
    view->setProperty(kControllerProperty, QVariant::fromValue(static_cast<void*>(this)));
    viewEvents_ = new ViewEvents(this, view);
  }
}

// Walks up to the nearest marked widget, so a widget inside a child's view yields the child, not
// its parent. A property reset to an empty QVariant counts as unmarked.
ViewController* ViewController::controllerOfView(const QWidget* view) {
  for (const QWidget* widget = view; widget; widget = widget->parentWidget()) {
    const QVariant value = widget->property(kControllerProperty);
    if (value.isValid()) return static_cast<ViewController*>(value.value<void*>());
  }
  return nullptr;
}

void ViewController::setTitle(std::string title) {
  title_ = std::move(title);
  // The tab takes the title only while it has none: "A" followed by "B" leaves "A" on the tab and
  // "B" in the navigation item.
  if (tabBarItem_.title().empty()) tabBarItem_.setTitle(title_);
  navigationItem_.setTitle(title_);
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
  if (!child || child.get() == this) return;
  if (child->parent_ == this) return;
  // Must come before parent_ is set, since it clears that pointer and erases the child from its
  // former parent's list.
  child->removeFromParentViewController();
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void ViewController::removeFromParentViewController() {
  ViewController* parent = parent_;
  if (!parent) return;
  parent_ = nullptr;
  auto& siblings = parent->children_;
  // The parent's reference may be the last one: keep this alive until the erase returns.
  auto keep = shared_from_this();
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                [this](const auto& c) { return c.get() == this; }),
                 siblings.end());
}

NavigationController* ViewController::navigationController() const {
  for (const ViewController* vc = this; vc; vc = vc->parent_) {
    if (auto* nav = dynamic_cast<const NavigationController*>(vc)) return const_cast<NavigationController*>(nav);
  }
  return nullptr;
}

TabBarController* ViewController::tabBarController() const {
  for (const ViewController* vc = this; vc; vc = vc->parent_) {
    if (auto* tab = dynamic_cast<const TabBarController*>(vc)) return const_cast<TabBarController*>(tab);
  }
  return nullptr;
}

void ViewController::setPrefersNavigationBarHidden(bool hidden) {
  prefersBarHidden_ = hidden;
  if (auto* nav = navigationController(); nav && nav != this) nav->navigationItemChanged(this);
}

Window* ViewController::window() const {
  // Asking for the window doesn't load the view; an unloaded controller simply has none.
  if (!view_) return nullptr;
  return qobject_cast<Window*>(view_->window());
}

void ViewController::presentViewController(std::shared_ptr<ViewController> presented, bool animated,
                                           std::function<void()> completion) {
  if (!presented) return;
  Window* window = this->window();
  if (!window) {
    QKL_LOG_WARNING("a screen whose view is not in a window cannot present another");
    return;
  }
  if (presented_) {
    QKL_LOG_WARNING("a screen that already presents another cannot present a second one");
    return;
  }
  if (presented->parent_ || presented->window()) {
    QKL_LOG_WARNING("a screen already on screen cannot be presented");
    return;
  }
  // The completion runs only if the window accepted the presentation; the refusals above drop it
  // too. dismissViewController() differs: it runs its completion even without a window.
  if (!window->present(*this, presented, animated)) return;
  if (completion) completion();
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  if (Window* window = this->window()) window->dismiss(*this, animated);
  if (completion) completion();
}

std::vector<ViewController*> ViewController::childrenForAppearance() const {
  std::vector<ViewController*> result;
  for (const auto& child : children_) result.push_back(child.get());
  return result;
}

namespace {

std::function<void(ViewController&, ViewController::AppearanceEvent)>& appearanceObserver() {
  static std::function<void(ViewController&, ViewController::AppearanceEvent)> observer;
  return observer;
}

}  // namespace

void ViewController::setAppearanceObserver(std::function<void(ViewController&, AppearanceEvent)> observer) {
  appearanceObserver() = std::move(observer);
}

// Repeating the current direction does nothing, but a transition may be reversed midway:
// begin(true), begin(false), end() gives viewWillAppear, viewWillDisappear and viewDidDisappear,
// with no viewDidAppear.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  if (appearing) {
    if (appearance_ == Appearance::kAppeared || appearance_ == Appearance::kAppearing) return;
    // Loads the view first, so viewDidLoad() comes before viewWillAppear().
    view();
    appearance_ = Appearance::kAppearing;
    transitionAnimated_ = animated;
    if (appearanceObserver()) appearanceObserver()(*this, AppearanceEvent::kWillAppear);
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::kDisappeared || appearance_ == Appearance::kDisappearing) return;
    appearance_ = Appearance::kDisappearing;
    transitionAnimated_ = animated;
    if (appearanceObserver()) appearanceObserver()(*this, AppearanceEvent::kWillDisappear);
    viewWillDisappear(animated);
  }
  // Remembers which children were told to begin, so that the end reaches the same ones even if the
  // list changes in between. The weak pointers let a child destroyed meanwhile be skipped.
  forwarded_.clear();
  for (ViewController* child : childrenForAppearance()) {
    forwarded_.push_back(child->weak_from_this());
    child->beginAppearanceTransition(appearing, animated);
  }
}

void ViewController::endAppearanceTransition() {
  const bool appearing = appearance_ == Appearance::kAppearing;
  // Without a begun transition there is nothing to end, so a second call has no effect.
  if (!appearing && appearance_ != Appearance::kDisappearing) return;
  appearance_ = appearing ? Appearance::kAppeared : Appearance::kDisappeared;
  if (appearing) {
    viewDidAppear(transitionAnimated_);
    if (appearanceObserver()) appearanceObserver()(*this, AppearanceEvent::kDidAppear);
  } else {
    viewDidDisappear(transitionAnimated_);
  }
  // Moved to a local first: a child's callback may begin a new transition here, which refills
  // forwarded_ and would upset a loop running over it.
  auto forwarded = std::move(forwarded_);
  forwarded_.clear();
  for (auto& weak : forwarded) {
    if (auto child = weak.lock()) child->endAppearanceTransition();
  }
}

}  // namespace qkl
