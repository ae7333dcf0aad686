/*
 * Draws an icon with a wrapped title beside it and passes taps on through a callback. A tap runs
 * buttonSelected, which hands the button itself to the block. The selected state is only read
 * here, at paint time, so the owner's change to it decides which icon is drawn.
 */
#include "homework/screens/PopRadioButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <cmath>

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"

namespace qkl {
namespace {

constexpr double kImageTop = 1;
constexpr double kImageRight = 5;
constexpr double kTitleLeft = 5;

QRectF titleBounds(const QString& title, double width) {
  QFontMetricsF metrics(systemFont(PopRadioButton::kFontSize));
  // The height of 1e6 is far beyond a real title, so in effect only the width shapes the result.
  return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, title);
}

}  // namespace

PopRadioButton::PopRadioButton(QWidget* parent) : Button(parent) {
  setImage(Image::named("choose"));
  setImage(Image::named("choosed"), ControlState::kSelected);
  setTitleFont(systemFont(kFontSize));
  setTitleColor(colorWithRGB(0x333333));
  setTapAction([this] { buttonSelected(); });
}

QSizeF PopRadioButton::sizeThatFits(const QSizeF& size) const {
  // Narrowing to float before rounding up drops tiny excesses of the double: 34.0000000001 becomes
  // 34, not 35.
  return QSizeF(size.width(), std::ceil(static_cast<float>(titleBounds(text(), size.width()).height())));
}

void PopRadioButton::buttonSelected() {
  if (selectedBlock_) selectedBlock_(this);
}

void PopRadioButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  Image image = Image::named(isSelected() ? "choosed" : "choose");
  const QSizeF imageSize = image.isNull() ? QSizeF(0, 0) : QSizeF(18, 18);
  if (!image.isNull()) image.draw(painter, QRectF(QPointF(0, kImageTop), imageSize));
  // With the 18 wide icon the title starts at 18 + 5 + 5 = 28; without an icon it starts at 10.
  const double left = imageSize.width() + kImageRight + kTitleLeft;
  painter.setFont(systemFont(kFontSize));
  painter.setPen(isEnabled() ? colorWithRGB(0x333333) : QColor(0x99, 0x99, 0x99));
  painter.drawText(QRectF(left, 0, qMax(0.0, width() - left), height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                   text());
}

}  // namespace qkl
