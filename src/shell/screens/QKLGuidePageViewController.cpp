#include "shell/screens/QKLGuidePageViewController.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include "shell/QKLGuideManager.h"
#include "shell/screens/QKLGuidePageContentController.h"

namespace qkl {

// Turns the page when a press and its release are far enough apart horizontally.
class QKLGuidePageViewController::SwipeFilter : public QObject {
 public:
  explicit SwipeFilter(QKLGuidePageViewController& owner, QObject* parent) : QObject(parent), owner_(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      pressX_ = static_cast<QMouseEvent*>(event)->globalPosition().x();
    } else if (event->type() == QEvent::MouseButtonRelease) {
      double dx = static_cast<QMouseEvent*>(event)->globalPosition().x() - pressX_;
      if (dx < -40) owner_.turnForward();
      if (dx > 40) owner_.turnBack();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QKLGuidePageViewController& owner_;
  double pressX_ = 0;
};

QKLGuidePageViewController::QKLGuidePageViewController(QKLGuideManager& manager, std::function<void()> onEnter)
    : manager_(manager), onEnter_(std::move(onEnter)) {}

void QKLGuidePageViewController::loadView() {
  auto* view = new QWidget;
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, Qt::white);
  view->setPalette(palette);
  view->installEventFilter(new SwipeFilter(*this, view));
  setView(view);
}

void QKLGuidePageViewController::viewDidLoad() { showPage(0); }

void QKLGuidePageViewController::viewDidLayoutSubviews() {
  if (current_) current_->view()->setGeometry(view()->rect());
}

bool QKLGuidePageViewController::turnForward() {
  if (!current_) return false;
  auto next = manager_.pageAfter({current_->pageIndex(), {}, false});
  if (!next) return false;
  showPage(next->pageIndex);
  return true;
}

bool QKLGuidePageViewController::turnBack() {
  if (!current_) return false;
  auto previous = manager_.pageBefore({current_->pageIndex(), {}, false});
  if (!previous) return false;
  showPage(previous->pageIndex);
  return true;
}

void QKLGuidePageViewController::showPage(int index) {
  auto page = manager_.viewControllerAtIndex(index);
  if (!page) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto controller = std::make_shared<QKLGuidePageContentController>(
      page->pageIndex, page->imageName, page->showButton, [weak, this] {
        if (weak.expired()) return;
        manager_.hasShown();
        if (onEnter_) onEnter_();
      });
  bool appeared = isAppearedOrAppearing();
  if (current_) {
    if (appeared) current_->beginAppearanceTransition(false, false);
    current_->view()->hide();
    if (appeared) current_->endAppearanceTransition();
    current_->removeFromParentViewController();
  }
  current_ = controller;
  addChildViewController(controller);
  QWidget* pageView = controller->view();
  pageView->setParent(view());
  pageView->setGeometry(view()->rect());
  // The pages take the container's swipes too.
  pageView->installEventFilter(new SwipeFilter(*this, pageView));
  if (appeared) controller->beginAppearanceTransition(true, false);
  pageView->show();
  if (appeared) controller->endAppearanceTransition();
}

}  // namespace qkl
