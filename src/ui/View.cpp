#include "ui/View.h"

#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>

namespace qkl {

View::View(QWidget* parent) : QWidget(parent) {}

void View::setBackgroundColor(const QColor& color) {
  backgroundColor_ = color;
  update();
}

void View::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

void View::setBorder(double width, const QColor& color) {
  borderWidth_ = width;
  borderColor_ = color;
  update();
}

void View::setLayoutBlock(std::function<void(View&)> block) {
  layoutBlock_ = std::move(block);
  setNeedsLayout();
}

void View::setNeedsLayout() {
  if (layoutPending_) return;
  layoutPending_ = true;
  QMetaObject::invokeMethod(this, [this] { layoutIfNeeded(); }, Qt::QueuedConnection);
}

void View::layoutIfNeeded() {
  if (layoutPending_) runLayout();
}

QSizeF View::sizeThatFits(const QSizeF&) const { return size(); }

void View::sizeToFit() { resize(sizeThatFits(QSizeF(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)).toSize()); }

void View::runLayout() {
  layoutPending_ = false;
  layoutSubviews();
  if (layoutBlock_) layoutBlock_(*this);
}

void View::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  runLayout();
}

void View::paintEvent(QPaintEvent*) {
  if (!backgroundColor_.isValid() && borderWidth_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = QRectF(rect()).adjusted(borderWidth_ / 2, borderWidth_ / 2,
                                                -borderWidth_ / 2, -borderWidth_ / 2);
  QPainterPath path;
  path.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
  if (backgroundColor_.isValid() && backgroundColor_.alpha() > 0) {
    if (cornerRadius_ <= 0 && borderWidth_ <= 0) {
      painter.fillRect(rect(), backgroundColor_);
    } else {
      painter.fillPath(path, backgroundColor_);
    }
  }
  if (borderWidth_ > 0 && borderColor_.isValid()) {
    painter.setPen(QPen(borderColor_, borderWidth_));
    painter.drawPath(path);
  }
}

}  // namespace qkl
