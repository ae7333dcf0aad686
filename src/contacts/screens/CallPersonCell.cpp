/*
 * Builds and places the two labels and the call button of a call row; the controller fills in the
 * texts and the tap action for each row.
 */
#include "contacts/screens/CallPersonCell.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {

CallPersonCell::CallPersonCell(std::string identifier) : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  nameLabel_ = new Label(contentView());
  nameLabel_->setTextFont(systemFont(15));
  nameLabel_->setTextColor(colorWithRGB(0x333333));
  timeLabel_ = new Label(contentView());
  timeLabel_->setTextFont(systemFont(12));
  timeLabel_->setTextColor(colorWithRGB(0x999999));
  timeLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  callButton_ = new Button(contentView());
  callButton_->setImage(Image::named("contact_call"));
  callButton_->setAccessibleName("打电话");
  // Negative insets reach outwards: the 30 by 30 button takes taps over 50 by 50.
  callButton_->setHitEdgeInsets(EdgeInsets{-10, -10, -10, -10});
}

void CallPersonCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // Drops the former row's action, so that a reused cell cannot call the person it showed before.
  callButton_->setTapAction({});
}

void CallPersonCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  // At a width of 320 the name takes 15 to 170, the time 170 to 260 and the button 275 to 305.
  nameLabel_->setGeometry(15, 0, std::max(0, w - 15 - 150), h);
  timeLabel_->setGeometry(w - 150, 0, 90, h);
  callButton_->setGeometry(w - 45, (h - 30) / 2, 30, 30);
}

}  // namespace qkl
