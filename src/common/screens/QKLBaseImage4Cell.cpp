/*
 * Sets two lines of text at the left of a row and a 90 by 50 picture against the right margin.
 */
#include "common/screens/QKLBaseImage4Cell.h"

#include <algorithm>

#include "ui/Fonts.h"

namespace qkl {

QKLBaseImage4Cell::QKLBaseImage4Cell(std::string reuseIdentifier, QWidget* parent) : QKLBaseCell(std::move(reuseIdentifier), parent) {
  icon_ = new ImageView(contentView());
  title_ = new Label(contentView());
  detail_ = new Label(contentView());
  detail_->setTextColor(QColor(0x99, 0x99, 0x99));
  detail_->setTextFont(systemFont(14));
  title_->setTextFont(systemFont(16));
}

void QKLBaseImage4Cell::prepareForReuse() {
  QKLBaseCell::prepareForReuse();
  title_->setText(QString());
  detail_->setText(QString());
}

void QKLBaseImage4Cell::layoutSubviews() {
  QKLBaseCell::layoutSubviews();
  const double right = contentView()->width() - rightMargin();
  icon_->setGeometry(static_cast<int>(right - 90), (height() - 50) / 2, 90, 50);
  // The 120 is the left inset of 15, the picture's 90 and a gap of 15. With right at 360 the text
  // spans 15 to 255 and the picture starts at 270.
  title_->setGeometry(15, height() / 2 - 22, static_cast<int>(right - 120), 22);
  detail_->setGeometry(15, height() / 2 + 2, static_cast<int>(right - 120), 18);
}

}  // namespace qkl
