/*
 * Keeps the text and its attributes in a DrawnText, which also measures, hit-tests and draws it.
 * Setters store there and then go through changed(), which repaints the widget or tells the owner
 * that draws it. The font takes a detour through Qt's change event, so every way of setting it
 * ends in the same place.
 */
#include "ui/Label.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/Fonts.h"

namespace qkl {

Label::Label(QWidget* parent) : View(parent) {
  setFont(systemFont(17));
  // Passed on directly, because setFont() sends no change event when the font is already the same.
  drawn_.setFont(font());
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

Label::Label(const std::string& text, QWidget* parent) : Label(parent) { setText(text); }

void Label::changed() {
  if (ownerChanged_) {
    ownerChanged_();
  } else {
    update();
  }
}

void Label::setDrawnByOwner(std::function<void()> changed) {
  ownerChanged_ = std::move(changed);
  hide();
}

void Label::setText(const QString& text) {
  // A false result ends the call with no repaint and no accessibility event.
  if (!drawn_.setText(text)) return;
  changed();
  if (QAccessible::isActive()) {
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
  }
}

void Label::setTextColor(const QColor& color) {
  drawn_.setColor(color);
  changed();
}

// Only the widget's font is set here; changeEvent() hands it to drawn_ and reports the change.
void Label::setTextFont(const QFont& font) { setFont(font); }

void Label::setTextAlignment(Qt::Alignment alignment) {
  drawn_.setAlignment(alignment);
  changed();
}

void Label::setNumberOfLines(int lines) {
  drawn_.setNumberOfLines(lines);
  changed();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  drawn_.setLineBreakMode(mode);
  changed();
}

void Label::setLineSpacing(double spacing) {
  drawn_.setLineSpacing(spacing);
  changed();
}

void Label::setFormats(QList<QTextLayout::FormatRange> formats) {
  if (drawn_.setFormats(std::move(formats))) changed();
}

void Label::changeEvent(QEvent* event) {
  View::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    drawn_.setFont(font());
    changed();
  }
}

QSizeF Label::sizeThatFits(const QSizeF& size) const { return drawn_.sizeThatFits(size); }

int Label::characterIndexAt(const QPointF& point) const { return drawn_.characterIndexAt(point, size()); }

void Label::paintEvent(QPaintEvent* event) {
  if (text().isEmpty()) {
    View::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawBackground(painter);
  draw(painter, rect());
}

void Label::draw(QPainter& painter, const QRectF& rect) const { drawn_.draw(painter, rect); }

}  // namespace qkl
