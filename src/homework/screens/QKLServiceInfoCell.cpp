#include "homework/screens/QKLServiceInfoCell.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLServiceInfoCell::QKLServiceInfoCell()
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier), icon_(new ImageView(contentView())), info_(new Label(contentView())) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  info_->setTextFont(systemFont(14));
  info_->setTextColor(colorWithRGB(0x333333));
  info_->setNumberOfLines(0);
}

void QKLServiceInfoCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  icon_->setImage(Image());
  info_->setText(QString());
}

void QKLServiceInfoCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  icon_->setGeometry(20, (height() - 30) / 2, 30, 30);
  info_->setGeometry(62, 0, qMax(0, width() - 77), height());
}

}  // namespace qkl
