/*
 * Decides when a gesture on a scroll view starts a load, and runs one handler for it. For
 * load-more, scrolling and the end of a drag both lead to scrolled(); for a pull, eventFilter()
 * notes how far the drag went and dragEnded() acts on it. Both paths end in trigger(), which drops
 * further calls until stopAnimating().
 */
#include "common/screens/ScrollAttachment.h"

#include <QEvent>
#include <QScrollEvent>

#include "common/InfiniteScrollRule.h"
#include "ui/ScrollView.h"

namespace qkl {

ScrollAttachment* ScrollAttachment::of(ScrollView* scrollView, Kind kind) {
  const QString name = kind == Kind::kPullToRefresh ? QStringLiteral("qkl_pullToRefresh") : QStringLiteral("qkl_infiniteScrolling");
  // The object name is the key to an earlier attachment, so asking again for the same kind returns
  // the same object.
  if (auto* found = scrollView->findChild<ScrollAttachment*>(name, Qt::FindDirectChildrenOnly)) return found;
  auto* attachment = new ScrollAttachment(scrollView, kind);
  attachment->setObjectName(name);
  return attachment;
}

ScrollAttachment::ScrollAttachment(ScrollView* scrollView, Kind kind) : QObject(scrollView), scrollView_(scrollView), kind_(kind) {
  if (kind_ == Kind::kInfiniteScrolling) {
    connect(scrollView_, &ScrollView::didScroll, this, &ScrollAttachment::scrolled);
    connect(scrollView_, &ScrollView::didEndDragging, this, &ScrollAttachment::scrolled);
  } else {
    // A drag past the top shows as the kinetic scroller's overshoot on the viewport.
    scrollView_->viewport()->installEventFilter(this);
    connect(scrollView_, &ScrollView::didEndDragging, this, &ScrollAttachment::dragEnded);
  }
}

bool ScrollAttachment::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Scroll && watched == scrollView_->viewport()) {
    const auto* scroll = static_cast<QScrollEvent*>(event);
    // An overshoot of -75 marks the drag, and easing back to -20 before letting go leaves it
    // marked.
    if (scroll->overshootDistance().y() <= -kPullDistance) pulled_ = true;
    if (scroll->scrollState() == QScrollEvent::ScrollFinished) pulled_ = false;
  }
  return QObject::eventFilter(watched, event);
}

void ScrollAttachment::dragEnded() {
  const bool pulled = pulled_;
  pulled_ = false;
  if (pulled) trigger();
}

QString ScrollAttachment::title(State state) const {
  auto found = titles_.find(state);
  return found == titles_.end() ? QString() : found->second;
}

void ScrollAttachment::scrolled() {
  const double contentHeight = scrollView_->contentSize().height();
  // An empty list does not load more by being scrolled.
  if (contentHeight <= 0) return;
  if (shouldBeginLoadMore(scrollView_->contentOffset().y(), scrollView_->boundsSize().height(), contentHeight,
                          scrollView_->isDragging(), state_ == State::kLoading)) {
    trigger();
  }
}

void ScrollAttachment::trigger() {
  if (!enabled_ || state_ == State::kLoading) return;
  // Set before the handler runs, so a handler that finishes at once and calls stopAnimating()
  // leaves the state stopped.
  state_ = State::kLoading;
  if (handler_) handler_();
}

void ScrollAttachment::stopAnimating() { state_ = State::kStopped; }

}  // namespace qkl
