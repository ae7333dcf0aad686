#include "homework/screens/ZQMarker.h"

#include <algorithm>
#include <cmath>

#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

ZQMarker::ZQMarker(QWidget* parent)
    : View(parent),
      background_(new ImageView(Image::named("homework_mark_bg"), this)),
      iconBackground_(new View(this)),
      numberLabel_(new Label(iconBackground_)),
      titleLabel_(new Label(this)) {
  background_->setContentMode(ContentMode::kScaleToFill);
  iconBackground_->setBackgroundColor(QColor::fromRgbF(0.9961f, 0.349f, 0.2431f, 1));
  iconBackground_->setCornerRadius(6);
  numberLabel_->setTextFont(systemFont(9));
  numberLabel_->setTextColor(Qt::white);
  numberLabel_->setTextAlignment(Qt::AlignCenter);
  titleLabel_->setTextFont(systemFont(9));
  titleLabel_->setTextColor(Qt::white);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setNumber(0);
}

void ZQMarker::setNumber(int64_t number) {
  number_ = number;
  numberLabel_->setText(std::to_string(number));
  setNeedsLayout();
}

void ZQMarker::setTitle(const std::string& title) {
  title_ = title;
  titleLabel_->setText(title);
  setNeedsLayout();
}

QSizeF ZQMarker::sizeThatFits(const QSizeF&) const {
  const double numberWidth = numberLabel_->sizeThatFits(QSizeF(1000, 18)).width();
  const double titleWidth = title_.empty() ? 0 : titleLabel_->sizeThatFits(QSizeF(1000, 18)).width();
  return QSizeF(std::max(numberWidth + 6, 12.0) + 3 + 3 + titleWidth + 3 + 2, 18);
}

void ZQMarker::layoutSubviews() {
  const QSizeF number = numberLabel_->sizeThatFits(QSizeF(1000, 18));
  const QSizeF title = title_.empty() ? QSizeF(0, 0) : titleLabel_->sizeThatFits(QSizeF(1000, 18));
  background_->setGeometry(rect());
  const int squareWidth = static_cast<int>(std::max(number.width() + 6, 12.0));
  iconBackground_->setGeometry(3, 3, squareWidth, 12);
  titleLabel_->setGeometry(3 + squareWidth + 3, 3, static_cast<int>(std::ceil(title.width())), 12);
  numberLabel_->setGeometry(0, 0, squareWidth, 12);
}

}  // namespace qkl
