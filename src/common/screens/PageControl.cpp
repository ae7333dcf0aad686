/*
 * Paints a centred row of dots and turns taps into single page steps. Setters clamp the page and
 * repaint, while only a tap that really changes the page runs the callback.
 */
#include "common/screens/PageControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace qkl {
namespace {
constexpr double kDot = 7;
constexpr double kGap = 9;
}  // namespace

PageControl::PageControl(QWidget* parent) : View(parent) {}

void PageControl::setNumberOfPages(int pages) {
  pages_ = std::max(pages, 0);
  // Going from 5 pages to 3 moves page 4 to page 2. The inner max keeps the upper bound at 0 when
  // there are no pages.
  current_ = std::clamp(current_, 0, std::max(pages_ - 1, 0));
  update();
}

void PageControl::setCurrentPage(int page) {
  current_ = std::clamp(page, 0, std::max(pages_ - 1, 0));
  update();
}

void PageControl::setPageIndicatorTintColor(const QColor& color) {
  tint_ = color;
  update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor& color) {
  currentTint_ = color;
  update();
}

void PageControl::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  if (pages_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Three dots take 3 * 7 + 2 * 9 = 39, so in a width of 100 the first starts at 30.5.
  const double total = pages_ * kDot + (pages_ - 1) * kGap;
  double x = (width() - total) / 2;
  const double y = (height() - kDot) / 2;
  for (int i = 0; i < pages_; ++i, x += kDot + kGap) {
    painter.setBrush(i == current_ ? currentTint_ : tint_);
    painter.drawEllipse(QRectF(x, y, kDot, kDot));
  }
}

void PageControl::mouseReleaseEvent(QMouseEvent* event) {
  if (pages_ <= 1) return;
  // The side is judged from the middle of the view. On page 0 a left tap clamps back to 0 and
  // reports nothing.
  const int next = std::clamp(current_ + (event->position().x() < width() / 2.0 ? -1 : 1), 0, pages_ - 1);
  if (next == current_) return;
  setCurrentPage(next);
  if (valueChanged_) valueChanged_(current_);
}

}  // namespace qkl
