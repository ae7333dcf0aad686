/*
 * Paints a spinner and a text and works out where both go from the measured text. sizeThatFits(),
 * activityRect() and textRect() all measure through textSize(), so a change there affects sizing
 * and drawing together. A timer that runs between showEvent() and hideEvent() advances step_,
 * which paintEvent() turns into the brightness of each spoke.
 */
#include "common/screens/QNLoadingLabel.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/Fonts.h"

namespace qkl {
namespace {

constexpr int kIndicatorSide = 20;
constexpr int kTurnMs = 80;

}  // namespace

QNLoadingLabel::QNLoadingLabel(QWidget* parent) : View(parent) {
  text_.setFont(systemFont(14));
  text_.setColor(Qt::transparent);
  turn_.setInterval(kTurnMs);
  connect(&turn_, &QTimer::timeout, this, [this] {
    // Twelve steps of 80 ms make a turn of 960 ms; only the spinner's square is repainted.
    step_ = (step_ + 1) % 12;
    update(activityRect());
  });
}

void QNLoadingLabel::setText(const QString& text) {
  if (!text_.setText(text)) return;
  // A screen reader reads the drawn text as the label's name.
  setAccessibleName(text);
  update();
}

void QNLoadingLabel::setTextColor(const QColor& color) {
  if (text_.setColor(color)) update(textRect());
}

void QNLoadingLabel::setTextFont(const QFont& font) {
  if (text_.setFont(font)) update();
}

QSizeF QNLoadingLabel::textSize(double height) const {
  // 100000 serves as "no limit" for measuring; an infinite bound stays in the min() below, where
  // it has no effect.
  const double width = std::isinf(constrainedToSize_.width()) ? 100000 : constrainedToSize_.width();
  const QSizeF fit = text_.sizeThatFits(QSizeF(width, height > 0 ? height : 100000));
  return QSizeF(std::ceil(std::min(fit.width(), constrainedToSize_.width())),
                std::ceil(std::min(fit.height(), constrainedToSize_.height())));
}

QSizeF QNLoadingLabel::sizeThatFits(const QSizeF& size) const {
  const QSizeF label = textSize(size.height());
  return QSizeF(label.width() + kIndicatorSide, std::max<double>(label.height(), kIndicatorSide));
}

void QNLoadingLabel::sizeToFitConstraint() {
  const QSizeF fit = sizeThatFits(QSizeF(100000, 0));
  resize(static_cast<int>(std::ceil(fit.width())), static_cast<int>(std::ceil(fit.height())));
}

QRect QNLoadingLabel::activityRect() const {
  const QSizeF label = textSize(0);
  const double a = static_cast<int>(label.width());
  const double b = kIndicatorSide;
  // Both parts are centred as one block with a gap of 3: in a width of 200 with a text 57 wide,
  // the spinner's left edge is (200 - 77 - 3) / 2 = 60 and its centre 70. textRect() repeats this
  // formula, so change both together.
  const double indicatorX = (width() - (a + b) - 3) / 2 + b / 2;
  return QRect(static_cast<int>(indicatorX - b / 2), static_cast<int>(height() / 2.0 - kIndicatorSide / 2.0), kIndicatorSide,
               kIndicatorSide);
}

QRect QNLoadingLabel::textRect() const {
  const QSizeF label = textSize(0);
  const int w = static_cast<int>(label.width());
  const int h = static_cast<int>(label.height());
  const double a = w;
  const double b = kIndicatorSide;
  const double indicatorX = (width() - (a + b) - 3) / 2 + b / 2;
  // For the same sizes, 70 + 38.5 + 3 = 111.5 is the text's centre and 83 its left edge, 3 past
  // the spinner's right edge at 80.
  const double labelX = indicatorX + (b + a) / 2 + 3;
  return QRect(static_cast<int>(labelX - a / 2), static_cast<int>(height() / 2.0 - h / 2.0), w, h);
}

void QNLoadingLabel::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  QPainter painter(this);
  if (!text_.text().isEmpty()) {
    const QRect place = textRect();
    painter.save();
    painter.setClipRect(place);
    text_.draw(painter, place);
    // Drops the text's clip, which would otherwise cut off the spinner.
    painter.restore();
  }
  // The grey spinner: twelve spokes, the brightest one turning.
  const QRect spinner = activityRect();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(spinner.left() + spinner.width() / 2.0, spinner.top() + spinner.height() / 2.0);
  for (int i = 0; i < 12; ++i) {
    QColor color(0x80, 0x80, 0x80);
    // At step_ 0 spoke 11 is opaque and spoke 0 has alpha 0.25; at step_ 1 spoke 0 is opaque, so
    // the bright spoke moves on by 30 degrees.
    color.setAlphaF(0.25f + 0.75f * static_cast<float>((i + 12 - step_) % 12) / 11.0f);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, -5), QPointF(0, -9));
    painter.rotate(30);
  }
}

void QNLoadingLabel::showEvent(QShowEvent* event) {
  View::showEvent(event);
  turn_.start();
}

void QNLoadingLabel::hideEvent(QHideEvent* event) {
  View::hideEvent(event);
  turn_.stop();
}

}  // namespace qkl
