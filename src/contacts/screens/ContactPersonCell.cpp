#include "contacts/screens/ContactPersonCell.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {

ContactPersonCell::ContactPersonCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  // The cell draws its two texts itself: a screenful of rows is then a widget and a button a row.
  nameLabel_ = textLabel();
  nameLabel_->setTextFont(systemFont(15));
  nameLabel_->setTextColor(colorWithRGB(0x333333));
  subLabel_ = detailTextLabel();
  subLabel_->setTextFont(systemFont(12));
  subLabel_->setTextColor(colorWithRGB(0x999999));
  subLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  callButton_ = new Button(contentView());
  callButton_->setImage(Image::named("contact_call"));
  callButton_->setAccessibleName("打电话");
  callButton_->setHitEdgeInsets(EdgeInsets{-10, -10, -10, -10});
  setCallable(false);
}

void ContactPersonCell::setCallable(bool callable) {
  callButton_->setVisible(callable);
  subLabel_->setText(std::string(callable ? "" : kNoNumber));
}

void ContactPersonCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  callButton_->setTapAction({});
  nameLabel_->setText(QString());
}

void ContactPersonCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  // Clear of the section index at the right edge.
  const int right = w - 30;
  nameLabel_->setGeometry(15, 0, std::max(0, right - 15 - 80), h);
  subLabel_->setGeometry(right - 80, 0, 80, h);
  callButton_->setGeometry(right - 30, (h - 30) / 2, 30, 30);
}

}  // namespace qkl
