/*
 * Turns a press and release into a tap and shows a coloured cover in between. The press creates
 * the cover, and the release hands it to a fade that ends by deleting it. The edge bits matter
 * only to painting.
 */
#include "common/screens/QKLControl.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>

namespace qkl {

QKLControl::QKLControl(QWidget* parent) : View(parent) {}

void QKLControl::setBorderLineDirection(unsigned directions) {
  borderLineDirection_ = directions;
  update();
}

void QKLControl::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  QPainter painter(this);
  const double line = devicePixelRatioF() * 0.5;
  const QColor color(0xdd, 0xdd, 0xdd);
  const QRectF r = rect();
  if (borderLineDirection_ & kTop) painter.fillRect(QRectF(r.left(), r.top(), r.width(), line), color);
  if (borderLineDirection_ & kBottom) painter.fillRect(QRectF(r.left(), r.bottom() + 1 - line, r.width(), line), color);
  if (borderLineDirection_ & kLeft) painter.fillRect(QRectF(r.left(), r.top(), line, r.height()), color);
  if (borderLineDirection_ & kRight) painter.fillRect(QRectF(r.right() + 1 - line, r.top(), line, r.height()), color);
}

void QKLControl::mousePressEvent(QMouseEvent* event) {
  // Covers a press that arrives with the last cover still held. A cover that is already fading is
  // no longer in cover_ and is left to finish.
  delete cover_;
  auto* cover = new View(this);
  cover->setBackgroundColor(effectColor_);
  cover->setGeometry(rect());
  cover->setAttribute(Qt::WA_TransparentForMouseEvents);
  cover->show();
  cover_ = cover;
  event->accept();
}

void QKLControl::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  fadeOutTouchEffect();
  event->accept();
  // A release outside the control fades the cover but runs no action.
  if (inside && tapAction_) tapAction_();
}

void QKLControl::fadeOutTouchEffect() {
  if (!cover_) return;
  QWidget* cover = cover_;
  // Cleared before the fade starts, so isTouched() turns false at once and a new press gets its
  // own cover.
  cover_ = nullptr;
  auto* opacity = new QGraphicsOpacityEffect(cover);
  cover->setGraphicsEffect(opacity);
  auto* fade = new QPropertyAnimation(opacity, "opacity", cover);
  fade->setDuration(100);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  // The effect and the animation belong to the cover and go with it. deleteLater puts that off
  // until the animation has finished sending its signal.
  QObject::connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
  fade->start();
}

}  // namespace qkl
