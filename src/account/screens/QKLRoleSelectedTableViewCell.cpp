/*
 * Shows one role as a name and a check mark, whose look setIsChecked switches together;
 * layoutSubviews places both by the width of the content view.
 */
#include "account/screens/QKLRoleSelectedTableViewCell.h"

#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

QKLRoleSelectedTableViewCell::QKLRoleSelectedTableViewCell(QWidget* parent)
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier, parent) {
  nameLabel_ = new Label(contentView());
  nameLabel_->setTextFont(systemFont(15));
  checkedImg_ = new Label(std::string("✓"), contentView());
  checkedImg_->setTextFont(boldSystemFont(18));
  checkedImg_->setTextColor(QColor(0x39, 0xb5, 0x4a));
  checkedImg_->setTextAlignment(Qt::AlignCenter);
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  // Gives a new row its unchecked colour and hides the mark.
  setIsChecked(false);
}

// Sets both states in full, since a reused row may have been checked before.
void QKLRoleSelectedTableViewCell::setIsChecked(bool checked) {
  isChecked_ = checked;
  checkedImg_->setVisible(checked);
  nameLabel_->setTextColor(checked ? QColor(0x39, 0xb5, 0x4a) : QColor::fromRgbF(0.357, 0.357, 0.357, 1));
}

void QKLRoleSelectedTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const QRect bounds = contentView()->rect();
  // At width 320 the name spans 15 to 275 and the mark 280 to 310; below 60 the name's width is
  // held at 0.
  nameLabel_->setGeometry(15, 0, std::max(0, bounds.width() - 60), bounds.height());
  checkedImg_->setGeometry(bounds.width() - 40, 0, 30, bounds.height());
}

}  // namespace qkl
