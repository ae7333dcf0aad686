#include "classinfo/screens/QKLCheckListTableViewCell.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {

QKLCheckListTableViewCell::QKLCheckListTableViewCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  iconImage_ = new ImageView(Image::named("choose"), contentView());
  checkName_ = new Label(contentView());
  checkName_->setTextFont(systemFont(14));
  checkName_->setTextColor(colorWithRGB(0x333333));
}

void QKLCheckListTableViewCell::setIsChecked(bool checked) {
  isChecked_ = checked;
  iconImage_->setImage(Image::named(checked ? "choosed" : "choose"));
  setAccessibleDescription(checked ? "已选" : "未选");
}

void QKLCheckListTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int h = contentView()->height();
  iconImage_->setGeometry(15, (h - 22) / 2, 22, 22);
  checkName_->setGeometry(47, 0, std::max(0, contentView()->width() - 62), h);
}

}  // namespace qkl
