/*
 * A table row with one coloured message label that is emptied on reuse and inset at both sides.
 */
#include "common/screens/QKLUnreadTableViewCell.h"

#include "ui/Fonts.h"

namespace qkl {

QKLUnreadTableViewCell::QKLUnreadTableViewCell(std::string reuseIdentifier, QWidget* parent)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(reuseIdentifier), parent) {
  setBackgroundColor(QColor(0xff, 0xf8, 0xe1));
  messageLabel_ = new Label(contentView());
  messageLabel_->setTextFont(systemFont(14));
  messageLabel_->setTextColor(QColor(0xe6, 0x7e, 0x22));
}

void QKLUnreadTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  messageLabel_->setText(QString());
}

void QKLUnreadTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // 15 points stay free on each side, so a content view 375 wide gives a 345 label; under 30 the
  // width is 0.
  messageLabel_->setGeometry(15, 0, std::max(0, contentView()->width() - 30), height());
}

}  // namespace qkl
