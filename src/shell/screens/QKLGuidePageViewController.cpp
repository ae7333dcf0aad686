#include "shell/screens/QKLGuidePageViewController.h"

#include <QTimer>
#include <QWidget>
#include <cmath>

#include "shell/QKLGuideManager.h"
#include "shell/screens/QKLGuidePageContentController.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace qkl {

QKLGuidePageViewController::QKLGuidePageViewController(QKLGuideManager& manager, std::function<void()> onEnter)
    : manager_(manager), onEnter_(std::move(onEnter)) {}

QKLGuidePageViewController::~QKLGuidePageViewController() = default;

void QKLGuidePageViewController::loadView() {
  scrollView_ = new ScrollView;
  scrollView_->setBackgroundColor(Qt::white);
  scrollView_->setPagingEnabled(true);
  // The turn replaces the page views, and the scroller reports its rest from inside the event that
  // ended the drag, while that event is still being delivered to them: turn on the next pass of
  // the event loop.
  auto settleLater = [this] { QTimer::singleShot(0, scrollView_, [this] { settle(); }); };
  QObject::connect(scrollView_, &ScrollView::didEndDecelerating, scrollView_, settleLater);
  QObject::connect(scrollView_, &ScrollView::didEndDragging, scrollView_, [settleLater](bool decelerate) {
    if (!decelerate) settleLater();
  });
  setView(scrollView_);
}

void QKLGuidePageViewController::viewDidLoad() { showPage(0); }

void QKLGuidePageViewController::viewDidLayoutSubviews() { layoutPages(); }

bool QKLGuidePageViewController::turnForward() {
  if (!current_ || !next_) return false;
  showPage(next_->pageIndex());
  return true;
}

bool QKLGuidePageViewController::turnBack() {
  if (!current_ || !previous_) return false;
  showPage(previous_->pageIndex());
  return true;
}

std::shared_ptr<QKLGuidePageContentController> QKLGuidePageViewController::makePage(int index) {
  auto page = manager_.viewControllerAtIndex(index);
  if (!page) return nullptr;
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto controller = std::make_shared<QKLGuidePageContentController>(
      page->pageIndex, page->imageName, page->showButton, [weak, this] {
        if (weak.expired()) return;
        manager_.hasShown();
        if (onEnter_) onEnter_();
      });
  addChildViewController(controller);
  controller->view()->setParent(scrollView_->contentView());
  return controller;
}

void QKLGuidePageViewController::showPage(int index) {
  auto page = makePage(index);
  if (!page) return;
  const bool appeared = isAppearedOrAppearing();
  if (current_ && appeared) current_->beginAppearanceTransition(false, false);
  if (current_) current_->view()->hide();
  if (current_ && appeared) current_->endAppearanceTransition();
  for (auto* old : {&previous_, &current_, &next_}) {
    if (*old) (*old)->removeFromParentViewController();
    old->reset();
  }
  current_ = std::move(page);
  // Pages are made anew for every turn: the neighbours are the data source's pages before and after.
  const QKLGuideManager::Page shown{current_->pageIndex(), {}, false};
  if (auto before = manager_.pageBefore(shown)) previous_ = makePage(before->pageIndex);
  if (auto after = manager_.pageAfter(shown)) next_ = makePage(after->pageIndex);
  layoutPages();
  for (auto* neighbour : {&previous_, &next_}) {
    if (*neighbour) (*neighbour)->view()->show();
  }
  if (appeared) current_->beginAppearanceTransition(true, false);
  current_->view()->show();
  if (appeared) current_->endAppearanceTransition();
}

void QKLGuidePageViewController::layoutPages() {
  if (!scrollView_ || !current_) return;
  const QSize bounds = scrollView_->boundsSize().toSize();
  int slot = 0;
  for (const auto* page : {&previous_, &current_, &next_}) {
    if (!*page) continue;
    (*page)->view()->setGeometry(slot * bounds.width(), 0, bounds.width(), bounds.height());
    ++slot;
  }
  scrollView_->setContentSize(QSizeF(slot * bounds.width(), bounds.height()));
  scrollView_->setContentOffset(QPointF(previous_ ? bounds.width() : 0, 0));
}

void QKLGuidePageViewController::settle() {
  if (!scrollView_ || !current_ || scrollView_->isDragging() || scrollView_->isDecelerating()) return;
  const double width = scrollView_->boundsSize().width();
  if (width <= 0) return;
  const auto slot = static_cast<int>(std::lround(scrollView_->contentOffset().x() / width));
  const int currentSlot = previous_ ? 1 : 0;
  if (slot < currentSlot) {
    turnBack();
  } else if (slot > currentSlot) {
    turnForward();
  }
}

}  // namespace qkl
