/*
 * Keeps the scroll position in two hidden scroll bars and places the content from their values.
 * Kinetic scrolling, the wheel and the keys change the bars, which leads to scrollContentsBy(),
 * then layoutContent() and didScroll(). Moves made by code set adjusting_ to silence that path
 * while they change both bars or their ranges. scrollerStateChanged() turns the states of the
 * QScroller into the dragging, decelerating and animating flags and their notifications.
 */
#include "ui/ScrollView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/View.h"

namespace qkl {
namespace {

// An animated move of the content takes this long.
constexpr int kAnimationMs = 300;

// The scroller measures in metres of the screen; a drag starts after the platform's drag distance.
double pixelsToMetres(double pixels) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Falls back to 96 dots per inch when there is no screen or no usable density, so the division
  // has a positive divisor. At 96, 10 pixels come to about 0.00265 metres.
  const double dpi = screen && screen->physicalDotsPerInch() > 0 ? screen->physicalDotsPerInch() : 96;
  return pixels * 0.0254 / dpi;
}

}  // namespace

ScrollView::ScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // Hidden bars still hold the range and value that contentOffset() reads.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  contentView_ = new View(viewport());

  QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
  QScroller* kinetic = scroller();
  QScrollerProperties properties = kinetic->scrollerProperties();
  properties.setScrollMetric(QScrollerProperties::DragStartDistance,
                             pixelsToMetres(std::max(4, QGuiApplication::styleHints()->startDragDistance())));
  // A press on the content reaches it after a short wait, or at once when released: a press that
  // turns into a drag never reaches it.
  properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.15);
  // scrollerProperties() returned a copy, so the changes take effect only once it is set back.
  kinetic->setScrollerProperties(properties);
  connect(kinetic, &QScroller::stateChanged, this, [this](QScroller::State state) { scrollerStateChanged(state); });
  setBackgroundColor(Qt::white);
}

QScroller* ScrollView::scroller() const { return QScroller::scroller(viewport()); }

// Takes an int because the header only forward-declares QScroller and cannot name its nested
// State.
void ScrollView::scrollerStateChanged(int state) {
  switch (static_cast<QScroller::State>(state)) {
    case QScroller::Pressed:
      // A press on moving content holds it where it is.
      if (animating_) animating_ = false;
      if (decelerating_) {
        decelerating_ = false;
        Q_EMIT didEndDecelerating();
      }
      break;
    case QScroller::Dragging:
      dragging_ = true;
      Q_EMIT willBeginDragging();
      break;
    // Reached from a drag, from animateContentOffset() or from a bounce; dragging_ and animating_
    // tell them apart.
    case QScroller::Scrolling:
      if (dragging_) {
        // Set before the notification, which may look at it.
        dragging_ = false;
        decelerating_ = true;
        Q_EMIT didEndDragging(true);
      } else if (!animating_) {
        // Released out of bounds without a drag: the content bounces back.
        decelerating_ = true;
      }
      break;
    // The flags are cleared before their signals, so a slot sees the finished state and may start
    // a new move.
    case QScroller::Inactive:
      if (dragging_) {
        dragging_ = false;
        Q_EMIT didEndDragging(false);
      } else if (decelerating_) {
        decelerating_ = false;
        Q_EMIT didEndDecelerating();
      } else if (animating_) {
        animating_ = false;
        // stopScroller() sets stopping_, so an animated move that it cuts short does not report an
        // arrival.
        if (!stopping_) Q_EMIT didEndScrollingAnimation();
      }
      break;
  }
}

void ScrollView::stopScroller() {
  QScroller* kinetic = scroller();
  // Only self-driven motion is stopped; a press or drag in progress keeps its state.
  if (kinetic->state() != QScroller::Scrolling) return;
  stopping_ = true;
  // stop() reports Inactive to scrollerStateChanged() before it returns, which is why stopping_ is
  // set just around it.
  kinetic->stop();
  stopping_ = false;
}

void ScrollView::setBackgroundColor(const QColor& color) {
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Window, color);
  palette.setColor(QPalette::Base, color);
  viewport()->setPalette(palette);
  viewport()->setAutoFillBackground(true);
}

void ScrollView::setScrollEnabled(bool enabled) {
  if (scrollEnabled_ == enabled) return;
  scrollEnabled_ = enabled;
  if (enabled) {
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
  } else {
    // Stopped while the gesture is still grabbed, so a drag or fling under way passes through
    // Inactive and clears its flag.
    scroller()->stop();
    QScroller::ungrabGesture(viewport());
  }
}

void ScrollView::setPagingEnabled(bool enabled) {
  pagingEnabled_ = enabled;
  updateSnapPositions();
}

void ScrollView::updateSnapPositions() {
  QScroller* kinetic = scroller();
  const QSizeF bounds = boundsSize();
  // The interval is the viewport size, so a 320 wide view snaps at 0, 320, 640 and so on. A zero
  // size gives no interval, and resizeEvent() sets the positions again.
  if (pagingEnabled_ && bounds.width() > 0 && bounds.height() > 0) {
    kinetic->setSnapPositionsX(0, bounds.width());
    kinetic->setSnapPositionsY(0, bounds.height());
  } else {
    kinetic->setSnapPositionsX(QList<qreal>());
    kinetic->setSnapPositionsY(QList<qreal>());
  }
}

void ScrollView::setContentSize(const QSizeF& size) {
  if (contentSize_ == size) return;
  contentSize_ = size;
  contentView_->resize(size.toSize());
  updateRanges();
}

void ScrollView::setContentInset(EdgeInsets insets) {
  // Read before inset_ changes, since contentOffset() subtracts the inset. Putting the same offset
  // back keeps the content in place where the new range allows: with a top inset going from 0 to
  // 64, offset 0 moves from bar value 0 to 64.
  const QPointF offset = contentOffset();
  inset_ = insets;
  updateRanges();
  setContentOffset(offset);
}

QSizeF ScrollView::boundsSize() const { return viewport()->size(); }

QPointF ScrollView::contentOffset() const {
  // Bar value 0 with a top inset of 64 is offset -64, which shows the inset above the content.
  return QPointF(horizontalScrollBar()->value() - inset_.left, verticalScrollBar()->value() - inset_.top);
}

void ScrollView::setContentOffset(const QPointF& offset, bool) {
  stopScroller();
  // Each setValue() could otherwise lay out and notify by itself, with one axis still old. This
  // way one layout and one didScroll() follow both, even when nothing moved. The bars do the
  // clamping.
  adjusting_ = true;
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(offset.x() + inset_.left)));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(offset.y() + inset_.top)));
  adjusting_ = false;
  layoutContent();
  Q_EMIT didScroll();
}

void ScrollView::animateContentOffset(const QPointF& offset) {
  const QPointF target(std::clamp<double>(offset.x() + inset_.left, horizontalScrollBar()->minimum(),
                                          horizontalScrollBar()->maximum()),
                       std::clamp<double>(offset.y() + inset_.top, verticalScrollBar()->minimum(),
                                          verticalScrollBar()->maximum()));
  QScroller* kinetic = scroller();
  // The finger has priority: during a press or drag the request is dropped without a notification.
  if (kinetic->state() == QScroller::Pressed || kinetic->state() == QScroller::Dragging) return;
  stopScroller();
  if (target == QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value())) {
    // Already there: the arrival is still told, after the caller's turn as for a real move.
    QTimer::singleShot(0, this, [this] { Q_EMIT didEndScrollingAnimation(); });
    return;
  }
  // Set before scrollTo(), because the change to Scrolling is reported from inside it and would
  // otherwise count as deceleration.
  animating_ = true;
  kinetic->scrollTo(target, kAnimationMs);
  // The scroller may decline to start; a flag left set would then belong to no move.
  if (kinetic->state() != QScroller::Scrolling) animating_ = false;
}

void ScrollView::scrollRectToVisible(const QRectF& rect, bool animated) {
  QPointF offset = contentOffset();
  const QSizeF bounds = boundsSize();
  // In a view 100 high at offset 0, a rect from 150 to 180 gives offset 80. A rect that already
  // fits leaves the offset as it is, but setContentOffset() still ends a fling and notifies.
  if (rect.top() < offset.y()) {
    offset.setY(rect.top());
  } else if (rect.bottom() > offset.y() + bounds.height()) {
    offset.setY(rect.bottom() - bounds.height());
  }
  setContentOffset(offset, animated);
}

// Content 1000 high with insets 20 and 30 in a view 400 high gives a range of 0 to 650. Rounding
// up keeps a last fraction of a point reachable, and content smaller than the view gives 0.
void ScrollView::updateRanges() {
  const QSizeF bounds = boundsSize();
  const double maxY = contentSize_.height() + inset_.top + inset_.bottom - bounds.height();
  const double maxX = contentSize_.width() + inset_.left + inset_.right - bounds.width();
  // A shrinking range can clamp the value and so call scrollContentsBy(); the flag keeps that
  // quiet.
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
  // The length shows the visible share: 400 of 1600 gives a bar 100 long, and halfway through the
  // range it sits at 150. Long content stops at 30 so the bar stays visible.
  const double length = std::max(30.0, bounds.height() * bounds.height() / total);
  const double fraction = verticalScrollBar()->maximum() > 0
                              ? static_cast<double>(verticalScrollBar()->value()) / verticalScrollBar()->maximum()
                              : 0;
  if (!indicator_) {
    // Made on the first scroll: a view that is shown and never scrolled needs none.
    auto* indicator = new View(viewport());
    indicator->setBackgroundColor(QColor(0, 0, 0, 90));
    indicator->setCornerRadius(1.5);
    indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator->hide();
    indicator_ = indicator;
    indicatorTimer_ = new QTimer(this);
    indicatorTimer_->setSingleShot(true);
    connect(indicatorTimer_, &QTimer::timeout, indicator_, &QWidget::hide);
  }
  indicator_->setGeometry(static_cast<int>(bounds.width()) - 5, static_cast<int>((bounds.height() - length) * fraction),
                          3, static_cast<int>(length));
  // Children added to the viewport later would otherwise cover it.
  indicator_->raise();
  indicator_->show();
  // Restarts the countdown on every scroll, so the bar hides 600 ms after the last one.
  indicatorTimer_->start(600);
}

void ScrollView::scrollContentsBy(int, int) {
  // The deltas are unused because layoutContent() reads the position afresh from the bars.
  if (adjusting_) return;
  layoutContent();
  flashIndicator();
  Q_EMIT didScroll();
}

void ScrollView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateRanges();
  updateSnapPositions();
  // Needed because updateRanges() may have clamped the position without a layout.
  layoutContent();
}

void ScrollView::wheelEvent(QWheelEvent* event) {
  if (!scrollEnabled_) {
    // An ignored wheel event goes on to the parent widget, so an outer view can scroll instead.
    event->ignore();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

}  // namespace qkl
