/*
 * Draws a wheel of twelve spokes whose strongest one moves on with each timer tick. The timer
 * doubles as the running flag, from which the hide setting derives visibility. A tick advances
 * step_ and asks for a repaint, and paintEvent turns step_ into the opacity of each spoke.
 */
#include "ui/ActivityIndicatorView.h"

#include <QPainter>

namespace qkl {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style, QWidget* parent)
    : View(parent), style_(style), color_(style == ActivityIndicatorStyle::kGray ? QColor(0x80, 0x80, 0x80) : Qt::white) {
  const int side = style == ActivityIndicatorStyle::kWhiteLarge ? 37 : 20;
  resize(side, side);
  timer_.setInterval(80);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Twelve ticks of 80 ms make one turn in 960 ms.
    step_ = (step_ + 1) % 12;
    update();
  });
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void ActivityIndicatorView::startAnimating() {
  if (!timer_.isActive()) timer_.start();
  show();
}

void ActivityIndicatorView::stopAnimating() {
  timer_.stop();
  if (hidesWhenStopped_) hide();
  update();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  setVisible(!hides || isAnimating());
}

void ActivityIndicatorView::setColor(const QColor& color) {
  color_ = color;
  update();
}

QSizeF ActivityIndicatorView::sizeThatFits(const QSizeF&) const {
  const double side = style_ == ActivityIndicatorStyle::kWhiteLarge ? 37 : 20;
  return QSizeF(side, side);
}

void ActivityIndicatorView::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height());
  painter.translate(width() / 2.0, height() / 2.0);
  const double outer = side / 2;
  const double inner = outer * 0.45;
  const double thickness = std::max(1.5, side / 11);
  for (int i = 0; i < 12; ++i) {
    // With step_ = 3, spoke 2 gets (12 + 2 - 3) % 12 = 11 and is opaque, spoke 1 gets 10 and about
    // 0.93, and spoke 3 gets 0 and 0.25.
    QColor color = color_;
    // The leading spoke is darkest; those behind it fade.
    color.setAlphaF(0.25 + 0.75 * ((12 + i - step_) % 12) / 11.0);
    painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::RoundCap));
    // The outer end stops half a thickness short, so the round cap ends at the radius.
    painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2));
    painter.rotate(30);
  }
}

}  // namespace qkl
