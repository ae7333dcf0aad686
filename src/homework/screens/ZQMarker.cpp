/*
 * Draws a small marker: a background image, a number on a rounded patch and an optional title to
 * its right. sizeThatFits and paintEvent share squareWidth, so measuring and drawing agree.
 */
#include "homework/screens/ZQMarker.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/Fonts.h"

namespace qkl {

namespace {

const QColor kSquare = QColor::fromRgbF(0.9961f, 0.349f, 0.2431f, 1);
constexpr QSizeF kAnyWidth(1000, 18);

}  // namespace

ZQMarker::ZQMarker(QWidget* parent) : View(parent), background_(Image::named("homework_mark_bg")) {
  for (DrawnText* text : {&numberText_, &titleText_}) {
    text->setFont(systemFont(9));
    text->setColor(Qt::white);
  }
  numberText_.setAlignment(Qt::AlignCenter);
  // Clicks go through to the widget beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setNumber(0);
}

void ZQMarker::setNumber(int64_t number) {
  number_ = number;
  // Repaints only when setText returns true.
  if (numberText_.setText(QString::number(number))) update();
}

void ZQMarker::setTitle(const std::string& title) {
  title_ = title;
  if (titleText_.setText(QString::fromStdString(title))) update();
}

// At least 12, the patch's height, so a short number sits in a circle: text 5 wide gives 12, text
// 9 wide gives 15.
double ZQMarker::squareWidth() const { return std::max(numberText_.sizeThatFits(kAnyWidth).width() + 6, 12.0); }

QSizeF ZQMarker::sizeThatFits(const QSizeF&) const {
  const double titleWidth = title_.empty() ? 0 : titleText_.sizeThatFits(kAnyWidth).width();
  // A patch of 12 and a title of 20 give 12 + 3 + 3 + 20 + 3 + 2 = 43.
  return QSizeF(squareWidth() + 3 + 3 + titleWidth + 3 + 2, 18);
}

void ZQMarker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double square = std::floor(squareWidth());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  background_.draw(painter, QRectF(rect()));
  QPainterPath path;
  path.addRoundedRect(QRectF(3, 3, square, 12), 6, 6);
  painter.fillPath(path, kSquare);
  painter.restore();
  numberText_.draw(painter, QRectF(3, 3, square, 12));
  if (!title_.empty()) {
    // Rounded up so that the title gets no less than its measured width.
    const double title = std::ceil(titleText_.sizeThatFits(kAnyWidth).width());
    titleText_.draw(painter, QRectF(3 + square + 3, 3, title, 12));
  }
}

}  // namespace qkl
