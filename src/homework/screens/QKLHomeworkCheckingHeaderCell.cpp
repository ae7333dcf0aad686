/*
 * Lays out the tutor row and fills it from a std::any: a header model shows avatar, name and
 * detail, while empty or other content blanks what a reused cell still holds.
 */
#include "homework/screens/QKLHomeworkCheckingHeaderCell.h"

#include "common/screens/UIColorHexColors.h"
#include "homework/ReviewRowLayout.h"
#include "homework/screens/QKLHomeworkCheckingImageView.h"
#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

QKLHomeworkCheckingHeaderCell::QKLHomeworkCheckingHeaderCell()
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier),
      avatarImageView_(new QKLHomeworkCheckingImageView(contentView())),
      nameLabel_(new Label(contentView())),
      detailLabel_(new Label(contentView())) {
  // Half the 26-point side that layoutSubviews gives the avatar, which makes it a circle; change
  // both together.
  avatarImageView_->setCornerRadius(13);
  avatarImageView_->setAccessibleName("老师头像");
  nameLabel_->setTextFont(systemFont(13));
  nameLabel_->setTextColor(colorWithRGB(0x333333));
  detailLabel_->setTextFont(systemFont(12));
  detailLabel_->setTextColor(colorWithRGB(0x999999));
  detailLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void QKLHomeworkCheckingHeaderCell::refreshUIWithModel(const std::any& model) {
  const auto* header = std::any_cast<QKLHomeworkCheckingHeaderModel>(&model);
  if (!header) {
    // The load is cancelled before the picture is cleared, so a late picture does not land in a
    // blank row.
    avatarImageView_->cancelImageLoad();
    avatarImageView_->setImage(Image());
    nameLabel_->setText(QString());
    detailLabel_->setText(QString());
    avatarImageView_->setDidTouched({});
    avatarImageView_->hide();
    return;
  }
  avatarImageView_->show();
  avatarImageView_->setImageURL(header->avatarUrl, Image::named("avatar_default"));
  nameLabel_->setText(header->name);
  detailLabel_->setText(header->detail);
  avatarImageView_->setDidTouched(header->avatarDidTouched);
}

void QKLHomeworkCheckingHeaderCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // A row 320 wide and 44 high puts the avatar at y 9, the name from 44 to 160 and the detail from
  // 160 to 310.
  avatarImageView_->setGeometry(10, (height() - 26) / 2, 26, 26);
  nameLabel_->setGeometry(44, 0, width() / 2 - 44, height());
  detailLabel_->setGeometry(width() / 2, 0, width() / 2 - 10, height());
}

}  // namespace qkl
