#include "ui/ScrollView.h"

#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "ui/View.h"

namespace qkl {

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
  connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { dragging_ = true; });
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
    dragging_ = false;
    Q_EMIT didEndDragging();
  });
  setBackgroundColor(Qt::white);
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
