/*
 * Keeps a stack of screens in one widget, root first, and turns every change of that stack into
 * appearance calls. Replacing the root, presenting and dismissing each build a new layer list and
 * hand it to setLayers(), which compares the visible layers before and after, moves the views and
 * begins and ends the transitions. Showing and hiding the window run the same calls on the visible
 * layers; shown_ decides whether anything counts as visible. A file-wide list, reordered when a
 * window is created, shown or activated, answers keyWindow().
 */
#include "ui/Window.h"

#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QPointer>
#include <algorithm>

#include "foundation/Log.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/ViewController.h"

namespace qkl {
namespace {

// QPointer entries turn null when their window is destroyed, so a window need not take itself off
// the list.
std::vector<QPointer<Window>>& windows() {
  static std::vector<QPointer<Window>> list;  // main thread only; last = key window
  return list;
}

// Erases the window's earlier entry before appending it, so it is listed once: [A, B, C] becomes
// [B, C, A] for A. Null entries go in the same sweep.
void makeKey(Window* window) {
  auto& list = windows();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [window](const QPointer<Window>& w) { return w.isNull() || w == window; }),
             list.end());
  list.push_back(window);
}

}  // namespace

Window::Window(QWidget* parent) : QWidget(parent) {
  resize(kDefaultSize);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);
  // A new window is key even before it is first shown.
  makeKey(this);
}

Window::~Window() {
  // Screens may outlive the window; take their views back first so they are not deleted twice.
  setLayers({}, false);
}

Window* Window::keyWindow() {
  auto& list = windows();
  while (!list.empty() && list.back().isNull()) list.pop_back();
  return list.empty() ? nullptr : list.back().data();
}

void Window::setRootViewController(std::shared_ptr<ViewController> root) {
  // Setting the current root again changes nothing, so the screens presented over it stay; another
  // root replaces the whole list.
  if (!layers_.empty() && layers_.front() == root) return;
  std::vector<std::shared_ptr<ViewController>> layers;
  if (root) layers.push_back(std::move(root));
  setLayers(std::move(layers), false);
}

std::shared_ptr<ViewController> Window::rootViewController() const {
  return layers_.empty() ? nullptr : layers_.front();
}

ViewController* Window::topViewController() const {
  if (layers_.empty()) return nullptr;
  ViewController* top = layers_.back().get();
  // Each turn goes one container deeper, so a tab holding a navigation stack ends at the top of
  // that stack. A container with no child to show is itself the answer.
  for (;;) {
    if (auto* nav = dynamic_cast<NavigationController*>(top); nav && nav->topViewController()) {
      top = nav->topViewController().get();
    } else if (auto* tab = dynamic_cast<TabBarController*>(top); tab && tab->selectedViewController()) {
      top = tab->selectedViewController().get();
    } else {
      return top;
    }
  }
}

// Only outermost containers are layers, so the search first climbs to the controller without a
// parent. A screen nested in the root's tabs therefore gives 0, and one outside this window gives
// -1.
int Window::layerOf(const ViewController& controller) const {
  const ViewController* root = &controller;
  while (root->parentViewController()) root = root->parentViewController();
  for (size_t i = 0; i < layers_.size(); ++i) {
    if (layers_[i].get() == root) return static_cast<int>(i);
  }
  return -1;
}

bool Window::present(ViewController& presenter, std::shared_ptr<ViewController> presented, bool animated) {
  const int layer = layerOf(presenter);
  if (layer < 0) {
    QKL_LOG_WARNING("the presenting screen is not shown in this window");
    return false;
  }
  // Only the last layer may present, which keeps the presented screens one chain without branches.
  if (layer != static_cast<int>(layers_.size()) - 1) {
    QKL_LOG_WARNING("the presenting screen is covered by a presented screen");
    return false;
  }
  // The link back to the presenter is weak, because two owning links would keep both screens alive
  // forever. Both are set before setLayers(), so life-cycle hooks already see them.
  presented->presenting_ = presenter.weak_from_this();
  presenter.presented_ = presented;
  auto layers = layers_;
  layers.push_back(std::move(presented));
  setLayers(std::move(layers), animated);
  return true;
}

void Window::dismiss(ViewController& from, bool animated) {
  int first = -1;
  // With layers root, A, B, where A presented B, dismissing from A or from B gives 2 and leaves
  // root and A. Dismissing from the root, which presented A, gives 1 and drops both.
  if (from.presented_) {
    first = layerOf(*from.presented_);
  } else {
    first = layerOf(from);
    if (first == 0) return;  // the root is never dismissed
  }
  if (first <= 0) return;
  auto layers = layers_;
  layers.resize(static_cast<size_t>(first));
  setLayers(std::move(layers), animated);
}

// The last full-screen layer covers all below it: for full, over, full, over the result is layers
// 2 and 3. Before the window is shown the result is empty, so setLayers() then makes no appearance
// calls.
std::vector<ViewController*> Window::visibleLayers(
    const std::vector<std::shared_ptr<ViewController>>& layers) const {
  std::vector<ViewController*> result;
  if (!shown_) return result;
  size_t start = 0;
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i]->modalPresentationStyle() == ModalPresentationStyle::kFullScreen) start = i;
  }
  for (size_t i = start; i < layers.size(); ++i) result.push_back(layers[i].get());
  return result;
}

void Window::setLayers(std::vector<std::shared_ptr<ViewController>> layers, bool animated) {
  const auto before = visibleLayers(layers_);
  const auto after = visibleLayers(layers);
  auto contains = [](const std::vector<ViewController*>& list, ViewController* vc) {
    return std::find(list.begin(), list.end(), vc) != list.end();
  };
  std::vector<ViewController*> disappearing;
  std::vector<ViewController*> appearing;
  // A layer visible both before and after gets no calls, such as a screen that stays under a
  // kOverFullScreen sheet.
  for (ViewController* vc : before) {
    if (!contains(after, vc)) disappearing.push_back(vc);
  }
  for (ViewController* vc : after) {
    if (!contains(before, vc)) appearing.push_back(vc);
  }
  // The old list keeps the removed screens alive until their calls are done.
  auto old = std::move(layers_);
  // The new list is in place before the first hook runs, so a hook that asks for
  // topViewController() gets the new state.
  layers_ = std::move(layers);
  for (ViewController* vc : disappearing) vc->beginAppearanceTransition(false, animated);
  for (ViewController* vc : appearing) vc->beginAppearanceTransition(true, animated);

  for (auto& layer : layers_) {
    // view() loads the view on first use, here also for layers that are covered.
    QWidget* view = layer->view();
    if (view->parentWidget() != this) view->setParent(this);
    view->setGeometry(rect());
  }
  const auto visible = visibleLayers(layers_);
  // Raising in list order leaves the last layer on top. setParent() hides a widget, so visibility
  // has to be set after it.
  for (auto& layer : layers_) {
    QWidget* view = layer->view();
    view->raise();
    view->setVisible(!shown_ || contains(visible, layer.get()) || layer == layers_.back());
  }
  for (auto& layer : old) {
    if (std::find(layers_.begin(), layers_.end(), layer) != layers_.end()) continue;
    if (layer->isViewLoaded() && layer->view()->parentWidget() == this) {
      layer->view()->hide();
      // A Qt parent deletes its child widgets, so a removed view must leave the window to remain
      // with its screen.
      layer->view()->setParent(nullptr);
    }
    if (auto presenter = layer->presenting_.lock()) presenter->presented_.reset();
    layer->presenting_.reset();
  }

  // The transitions end only once views are placed, shown or detached, so the "did" hooks find the
  // final state.
  for (ViewController* vc : disappearing) vc->endAppearanceTransition();
  for (ViewController* vc : appearing) vc->endAppearanceTransition();
}

void Window::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  makeKey(this);
  if (shown_) return;
  // Must precede visibleLayers(), which returns nothing while shown_ is false.
  shown_ = true;
  const auto visible = visibleLayers(layers_);
  for (ViewController* vc : visible) vc->beginAppearanceTransition(true, false);
  for (ViewController* vc : visible) vc->endAppearanceTransition();
}

void Window::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Spontaneous hides come from the window system, as when minimizing, and do not count as
  // disappearing. shown_ stays true, so the show event that follows makes no second round of
  // calls.
  if (!shown_ || event->spontaneous()) return;
  // Taken while shown_ is still true; afterwards the list would be empty and the screens would
  // miss their calls.
  const auto visible = visibleLayers(layers_);
  for (ViewController* vc : visible) vc->beginAppearanceTransition(false, false);
  shown_ = false;
  for (ViewController* vc : visible) vc->endAppearanceTransition();
}

void Window::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (auto& layer : layers_) {
    // Resizing does not load a view; setLayers() sizes each one when it places it.
    if (layer->isViewLoaded()) layer->view()->setGeometry(rect());
  }
}

void Window::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // This event arrives on losing activation too, so isActiveWindow() picks out the gain.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) makeKey(this);
}

}  // namespace qkl
