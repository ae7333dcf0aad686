/*
 * Draws a pill-shaped badge whose width follows its text. setText() measures the text once into
 * textWidth_, which sizeThatFits() then reads, so the measurement must come before the resize.
 */
#include "common/screens/QKLBadgeView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "ui/Fonts.h"

namespace qkl {

QKLBadgeView::QKLBadgeView(QWidget* parent) : View(parent) {
  setFont(systemFont(12));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void QKLBadgeView::setText(const QString& text) {
  text_ = text;
  textWidth_ = QFontMetricsF(font()).horizontalAdvance(text_);
  const bool shown = !text.isEmpty() && text != QStringLiteral("0");
  setVisible(shown);
  // A screen reader reads the badge's text ("new", a count) as a person sees it.
  setAccessibleName(shown ? text : QString());
  const QRect before = geometry();
  const QSizeF size = sizeThatFits(QSizeF());
  // QRect::right() is x + width - 1, hence the + 1. A badge at x 100, 16 wide, ends at 116;
  // growing to 26 moves x to 90 and keeps that edge.
  setGeometry(before.right() + 1 - static_cast<int>(size.width()), before.y(), static_cast<int>(size.width()),
              static_cast<int>(size.height()));
  update();
}

void QKLBadgeView::setBadgeColor(const QColor& color) {
  color_ = color;
  update();
}

// The minimum width equals the height, so a short text gives a circle.
QSizeF QKLBadgeView::sizeThatFits(const QSizeF&) const { return QSizeF(std::max(16.0, textWidth_ + 10), 16); }

void QKLBadgeView::changeEvent(QEvent* event) {
  View::changeEvent(event);
  if (event->type() == QEvent::FontChange) textWidth_ = QFontMetricsF(font()).horizontalAdvance(text_);
}

void QKLBadgeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  const QRectF r = rect();
  painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  painter.setPen(Qt::white);
  painter.drawText(r, Qt::AlignCenter, text_);
}

}  // namespace qkl
