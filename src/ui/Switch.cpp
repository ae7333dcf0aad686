/*
 * Paints a switch on top of a checkable QAbstractButton, which supplies the clicking and the
 * on/off state, and passes on toggles that did not come from setOn().
 */
#include "ui/Switch.h"

#include <QPainter>

namespace qkl {

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  resize(51, 31);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    if (!fromCode_ && valueChanged_) valueChanged_(on);
  });
}

void Switch::setOn(bool on, bool) {
  // setChecked() emits toggled() before it returns, so the flag covers exactly this change.
  fromCode_ = true;
  setChecked(on);
  fromCode_ = false;
}

void Switch::setOnTintColor(const QColor& color) {
  onTint_ = color;
  update();
}

void Switch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = track.height() / 2;
  QColor fill = isOn() ? onTint_ : QColor(0xe5, 0xe5, 0xea);
  if (!isEnabled()) fill.setAlphaF(0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(track, radius, radius);
  const double knob = track.height() - 4;
  // At 51 x 31 the track is 49 x 29 and the knob 25, so x goes from 3 (off) to 23 (on).
  const double x = isOn() ? track.right() - 2 - knob : track.left() + 2;
  painter.setBrush(QColor(0, 0, 0, 30));
  painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

}  // namespace qkl
