/*
 * Sets a title column of fixed width, a value beside it and an optional icon at the right margin.
 */
#include "common/screens/QKLBaseValue2Cell.h"

#include <algorithm>

#include "ui/Fonts.h"

namespace qkl {

QKLBaseValue2Cell::QKLBaseValue2Cell(std::string reuseIdentifier, QWidget* parent) : QKLBaseCell(std::move(reuseIdentifier), parent) {
  title_ = new Label(contentView());
  detail_ = new Label(contentView());
  icon_ = new ImageView(contentView());
  detail_->setTextColor(QColor(0x99, 0x99, 0x99));
  detail_->setTextFont(systemFont(14));
  title_->setTextFont(systemFont(16));
}

void QKLBaseValue2Cell::prepareForReuse() {
  QKLBaseCell::prepareForReuse();
  title_->setText(QString());
  detail_->setText(QString());
}

void QKLBaseValue2Cell::layoutSubviews() {
  QKLBaseCell::layoutSubviews();
  const double right = contentView()->width() - rightMargin();
  title_->setGeometry(15, 0, 80, height());
  // A URL counts as an icon even while the image is still null, so the value already leaves room
  // for it.
  const bool hasIcon = !icon_->image().isNull() || !icon_->imageURL().empty();
  icon_->setGeometry(static_cast<int>(right - 30), (height() - 30) / 2, hasIcon ? 30 : 0, 30);
  // 38 is the icon's 30 and a gap of 8. With right at 360 the value ends at 322 beside an icon and
  // at 360 without one.
  detail_->setGeometry(100, 0, std::max(0, static_cast<int>(right - 100 - (hasIcon ? 38 : 0))), height());
}

}  // namespace qkl
