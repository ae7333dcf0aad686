/*
 * Lays child pages out in a row inside a scroll view and keeps the scroll offset in step with
 * currentIndex_. Every page takes up one pageWidth(), so index and offset convert by multiplying
 * or dividing by it. A finished drag runs settle(), which hands the nearest page to
 * setCurrentIndex(), while size and peek changes go through layoutPages(), which restores the
 * offset for the same index. Pages may be set before the view loads, as layoutPages() attaches
 * their views later.
 */
#include "common/screens/QKLPageViewController.h"

#include <algorithm>
#include <cmath>

#include "common/screens/ViewportWatcher.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace qkl {
void QKLPageViewController::loadView() {
  scrollView_ = new ScrollView();
  scrollView_->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  QObject::connect(scrollView_, &ScrollView::didEndDragging, scrollView_, [this](bool) { settle(); });
  new ViewportWatcher(scrollView_->viewport(), [this] { layoutPages(); });
  setView(scrollView_);
}

void QKLPageViewController::viewDidLayoutSubviews() { layoutPages(); }

void QKLPageViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> pages, int64_t index) {
  for (const auto& page : pages_) {
    if (page->isViewLoaded()) page->view()->setParent(nullptr);
    page->removeFromParentViewController();
  }
  pages_ = std::move(pages);
  for (const auto& page : pages_) addChildViewController(page);
  // Index 5 of 3 pages becomes 2, and an empty list gives 0. didChangeToIndex_ is not called here.
  currentIndex_ = pages_.empty() ? 0 : std::clamp<int64_t>(index, 0, static_cast<int64_t>(pages_.size()) - 1);
  if (isViewLoaded()) {
    for (const auto& page : pages_) {
      page->view()->setParent(scrollView_->contentView());
      page->view()->show();
    }
    layoutPages();
  }
}

void QKLPageViewController::setCurrentIndex(int64_t index, bool animated) {
  if (index < 0 || index >= static_cast<int64_t>(pages_.size())) return;
  const bool changed = index != currentIndex_;
  currentIndex_ = index;
  // Runs even when the index is unchanged, so a short drag snaps back to its page; only a real
  // change reaches the block below.
  if (scrollView_) scrollView_->setContentOffset(QPointF(static_cast<double>(index) * pageWidth(), 0), animated);
  if (changed && didChangeToIndex_) didChangeToIndex_(index);
}

void QKLPageViewController::setPeekWidth(double width) {
  peekWidth_ = std::max(0.0, width);
  if (isViewLoaded()) layoutPages();
}

double QKLPageViewController::pageWidth() const {
  const double width = scrollView_ ? scrollView_->boundsSize().width() : 0;
  return std::max(0.0, width - 2 * peekWidth_);
}

int64_t QKLPageViewController::indexForOffset(double x) const {
  const double page = pageWidth();
  if (page <= 0 || pages_.empty()) return 0;
  // With 315-point pages, an offset of 480 is 1.52 pages and rounds to page 2.
  const auto nearest = static_cast<int64_t>(std::lround(x / page));
  return std::clamp<int64_t>(nearest, 0, static_cast<int64_t>(pages_.size()) - 1);
}

void QKLPageViewController::layoutPages() {
  if (!scrollView_) return;
  const QSizeF bounds = scrollView_->boundsSize();
  const double page = pageWidth();
  // The pages sit between two peek margins; offset i * page puts page i in the middle with its
  // neighbours showing in the margins.
  for (size_t i = 0; i < pages_.size(); ++i) {
    QWidget* view = pages_[i]->view();
    if (view->parentWidget() != scrollView_->contentView()) {
      // Qt hides a widget when it gets a new parent, so it has to be shown again.
      view->setParent(scrollView_->contentView());
      view->show();
    }
    // For a 375-point view and a peek of 30, page is 315: page 1 starts at 30 + 315 + 5 = 350 and
    // is 305 wide.
    const double x = peekWidth_ + static_cast<double>(i) * page + kPageSpacing / 2;
    view->setGeometry(QRectF(x, 0, std::max(0.0, page - kPageSpacing), bounds.height()).toAlignedRect());
  }
  // Both margins count, so the largest offset for 3 such pages, 1005 - 375 = 630, is exactly that
  // of page 2.
  scrollView_->setContentSize(QSizeF(2 * peekWidth_ + static_cast<double>(pages_.size()) * page, bounds.height()));
  scrollView_->setContentOffset(QPointF(static_cast<double>(currentIndex_) * page, 0));
}

void QKLPageViewController::settle() {
  setCurrentIndex(indexForOffset(scrollView_->contentOffset().x()), true);
}

}  // namespace qkl
