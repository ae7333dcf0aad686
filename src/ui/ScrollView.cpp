#include "ui/ScrollView.h"

#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "ui/ScrollDragTracker.h"
#include "ui/View.h"

namespace qkl {
namespace {

// A fling keeps this fraction of its speed per millisecond (it runs about 0.2 s per unit of
// speed: a quick flick carries a few hundred points on).
constexpr double kDecelerationRate = 0.995;
// Speeds (points per second) below the first do not fling; the second caps a fling.
constexpr double kMinimumFlingSpeed = 100;
constexpr double kMaximumFlingSpeed = 4000;
constexpr int kFrameMs = 16;

}  // namespace

ScrollView::ScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  contentView_ = new View(viewport());
  auto* indicator = new View(viewport());
  indicator->setBackgroundColor(QColor(0, 0, 0, 90));
  indicator->setCornerRadius(1.5);
  indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
  indicator->hide();
  indicator_ = indicator;
  indicatorTimer_ = new QTimer(this);
  indicatorTimer_->setSingleShot(true);
  connect(indicatorTimer_, &QTimer::timeout, indicator_, &QWidget::hide);
  decelerationTimer_ = new QTimer(this);
  decelerationTimer_->setInterval(kFrameMs);
  connect(decelerationTimer_, &QTimer::timeout, this, &ScrollView::decelerate);
  ScrollDragTracker::install();
  setBackgroundColor(Qt::white);
}

bool ScrollView::canScroll(Qt::Orientation orientation) const {
  const QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
  return bar->maximum() > bar->minimum();
}

void ScrollView::beginDrag() {
  stopDecelerating();
  dragStartOffset_ = contentOffset();
  dragging_ = true;
  Q_EMIT willBeginDragging();
}

void ScrollView::dragBy(const QPointF& translation) {
  if (!dragging_) return;
  QPointF offset = dragStartOffset_;
  if (canScroll(Qt::Horizontal)) offset.rx() -= translation.x();
  if (canScroll(Qt::Vertical)) offset.ry() -= translation.y();
  if (offset == contentOffset()) return;
  setContentOffset(offset);
  flashIndicator();
}

void ScrollView::endDrag(const QPointF& velocity) {
  if (!dragging_) return;
  QPointF speed(canScroll(Qt::Horizontal) ? -velocity.x() : 0, canScroll(Qt::Vertical) ? -velocity.y() : 0);
  const double length = std::hypot(speed.x(), speed.y());
  if (length > kMaximumFlingSpeed) speed *= kMaximumFlingSpeed / length;
  const bool fling = length >= kMinimumFlingSpeed;
  dragging_ = false;
  if (fling) {
    // Set before the notification, which may look at it.
    decelerating_ = true;
    velocity_ = speed;
    flingOffset_ = contentOffset();
    decelerationClock_.start();
    decelerationTimer_->start();
  }
  Q_EMIT didEndDragging(fling);
}

void ScrollView::stopDecelerating() {
  if (!decelerating_) return;
  decelerating_ = false;
  decelerationTimer_->stop();
  velocity_ = QPointF();
  Q_EMIT didEndDecelerating();
}

void ScrollView::decelerate() {
  const double ms = std::max<qint64>(1, decelerationClock_.restart());
  flingOffset_ += velocity_ * (ms / 1000.0);
  velocity_ *= std::pow(kDecelerationRate, ms);
  setContentOffset(flingOffset_);
  flashIndicator();
  const QPointF reached = contentOffset();
  // The content stops at its bounds.
  if (std::abs(reached.x() - flingOffset_.x()) > 1) velocity_.setX(0);
  if (std::abs(reached.y() - flingOffset_.y()) > 1) velocity_.setY(0);
  if (std::hypot(velocity_.x(), velocity_.y()) < 10) stopDecelerating();
}

void ScrollView::setBackgroundColor(const QColor& color) {
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Window, color);
  palette.setColor(QPalette::Base, color);
  viewport()->setPalette(palette);
  viewport()->setAutoFillBackground(true);
}

void ScrollView::setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

void ScrollView::setContentSize(const QSizeF& size) {
  if (contentSize_ == size) return;
  contentSize_ = size;
  contentView_->resize(size.toSize());
  updateRanges();
}

void ScrollView::setContentInset(EdgeInsets insets) {
  const QPointF offset = contentOffset();
  inset_ = insets;
  updateRanges();
  setContentOffset(offset);
}

QSizeF ScrollView::boundsSize() const { return viewport()->size(); }

QPointF ScrollView::contentOffset() const {
  return QPointF(horizontalScrollBar()->value() - inset_.left, verticalScrollBar()->value() - inset_.top);
}

void ScrollView::setContentOffset(const QPointF& offset, bool) {
  adjusting_ = true;
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(offset.x() + inset_.left)));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(offset.y() + inset_.top)));
  adjusting_ = false;
  layoutContent();
  Q_EMIT didScroll();
}

void ScrollView::scrollRectToVisible(const QRectF& rect, bool animated) {
  QPointF offset = contentOffset();
  const QSizeF bounds = boundsSize();
  if (rect.top() < offset.y()) {
    offset.setY(rect.top());
  } else if (rect.bottom() > offset.y() + bounds.height()) {
    offset.setY(rect.bottom() - bounds.height());
  }
  setContentOffset(offset, animated);
}

void ScrollView::updateRanges() {
  const QSizeF bounds = boundsSize();
  const double maxY = contentSize_.height() + inset_.top + inset_.bottom - bounds.height();
  const double maxX = contentSize_.width() + inset_.left + inset_.right - bounds.width();
  adjusting_ = true;
  verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(maxY))));
  verticalScrollBar()->setPageStep(static_cast<int>(bounds.height()));
  verticalScrollBar()->setSingleStep(20);
  horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(maxX))));
  horizontalScrollBar()->setPageStep(static_cast<int>(bounds.width()));
  adjusting_ = false;
}

void ScrollView::layoutContent() {
  const QPointF offset = contentOffset();
  contentView_->move(static_cast<int>(-offset.x()), static_cast<int>(-offset.y()));
}

void ScrollView::flashIndicator() {
  const QSizeF bounds = boundsSize();
  const double total = contentSize_.height() + inset_.top + inset_.bottom;
  if (total <= bounds.height() || bounds.height() <= 0) return;
  const double length = std::max(30.0, bounds.height() * bounds.height() / total);
  const double fraction = verticalScrollBar()->maximum() > 0
                              ? static_cast<double>(verticalScrollBar()->value()) / verticalScrollBar()->maximum()
                              : 0;
  indicator_->setGeometry(static_cast<int>(bounds.width()) - 5, static_cast<int>((bounds.height() - length) * fraction),
                          3, static_cast<int>(length));
  indicator_->raise();
  indicator_->show();
  indicatorTimer_->start(600);
}

void ScrollView::scrollContentsBy(int, int) {
  if (adjusting_) return;
  layoutContent();
  flashIndicator();
  Q_EMIT didScroll();
}

void ScrollView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateRanges();
  layoutContent();
}

void ScrollView::wheelEvent(QWheelEvent* event) {
  if (!scrollEnabled_) {
    event->ignore();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

bool ScrollView::viewportEvent(QEvent* event) {
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace qkl
