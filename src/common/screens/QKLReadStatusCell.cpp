/*
 * Places two labels side by side in the content view and clears their texts in prepareForReuse(),
 * so a recycled cell does not show the previous person's.
 */
#include "common/screens/QKLReadStatusCell.h"

#include <algorithm>

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

QKLReadStatusCell::QKLReadStatusCell()
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier), nameLabel_(new Label(contentView())), statusLabel_(new Label(contentView())) {
  nameLabel_->setTextFont(systemFont(15));
  nameLabel_->setTextColor(colorWithRGB(0x333333));
  statusLabel_->setTextFont(systemFont(13));
  statusLabel_->setTextColor(colorWithRGB(0x3dbb5e));
  statusLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
}

void QKLReadStatusCell::prepareForReuse() {
  nameLabel_->setText(QString());
  statusLabel_->setText(QString());
  TableViewCell::prepareForReuse();
}

void QKLReadStatusCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // The status column is fixed and the name takes the rest: at width 375 the name spans 15 to 260
  // and the status 260 to 360.
  const int status = 100;
  const int w = contentView()->width();
  const int h = contentView()->height();
  nameLabel_->setGeometry(15, 0, std::max(0, w - 30 - status), h);
  statusLabel_->setGeometry(std::max(0, w - 15 - status), 0, status, h);
}

}  // namespace qkl
