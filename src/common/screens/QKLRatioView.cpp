/*
 * Draws a ratio as a ring with two labels inside. setRatio() stores the value for paintEvent() and
 * writes its text to the title, so it asks for a new layout, as the title's size may change, as
 * well as a repaint. layoutSubviews() sizes the labels to their text and hangs the subtitle on the
 * title's position.
 */
#include "common/screens/QKLRatioView.h"

#include <QPainter>
#include <cmath>

#include "common/RatioTitle.h"
#include "ui/Fonts.h"

namespace qkl {

QKLRatioView::QKLRatioView(QWidget* parent) : View(parent) { setupUI(); }

void QKLRatioView::setupUI() {
  arcColor_ = QColor(0x39, 0xb5, 0x4a);
  if (!titleLabel_) {
    titleLabel_ = new Label(this);
    titleLabel_->setTextFont(boldSystemFont(30));
    titleLabel_->setTextAlignment(Qt::AlignHCenter);
  }
  if (!subTitleLabel_) {
    subTitleLabel_ = new Label(this);
    subTitleLabel_->setTextFont(systemFont(12));
    subTitleLabel_->setTextAlignment(Qt::AlignHCenter);
  }
}

void QKLRatioView::setRatio(double ratio) {
  finishRatio_ = ratio;
  titleLabel_->setText(ratioTitle(ratio));
  setCornerRadius(width() / 2.0);
  setNeedsLayout();
  update();
}

void QKLRatioView::setArcColor(const QColor& color) {
  arcColor_ = color;
  update();
}

void QKLRatioView::setBoderColor(const QColor& color) { setBorder(0, color); }

void QKLRatioView::layoutSubviews() {
  const QSizeF title = titleLabel_->sizeThatFits(QSizeF(width(), 40));
  // The title is placed first because the subtitle's bottom rests on its top: in a 150-point
  // square, a title 36 high sits at y 57 and a subtitle 15 high at 42.
  titleLabel_->setGeometry(static_cast<int>((width() - title.width()) / 2), static_cast<int>((height() - title.height()) / 2),
                           static_cast<int>(std::ceil(title.width())), static_cast<int>(std::ceil(title.height())));
  const QSizeF sub = subTitleLabel_->sizeThatFits(QSizeF(width(), 20));
  subTitleLabel_->setGeometry(static_cast<int>((width() - sub.width()) / 2), titleLabel_->y() - static_cast<int>(std::ceil(sub.height())),
                              static_cast<int>(std::ceil(sub.width())), static_cast<int>(std::ceil(sub.height())));
}

void QKLRatioView::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF center(std::floor(width() / 2.0), std::floor(height() / 2.0));
  // Half of the 8-point pen lies outside the path, so the radius gives up 4: a 150-point view gets
  // 71, and the stroke ends at 75.
  const double radius = std::floor(std::min(width(), height()) / 2.0) - 4;
  const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
  painter.setPen(QPen(QColor::fromRgbF(0.6824f, 0.6824f, 0.6824f), 8));
  painter.drawEllipse(box);
  // At 0 only the grey ring shows; 0.25 gives a span of -1440, a quarter turn.
  if (finishRatio_ > 0) {
    painter.setPen(QPen(arcColor_, 8));
    // Qt angles run counter-clockwise from 3 o'clock in 1/16 degrees: start at 12, go clockwise.
    painter.drawArc(box, 90 * 16, -static_cast<int>(std::lround(finishRatio_ * 360 * 16)));
  }
}

}  // namespace qkl
