/*
 * Builds a member cell from an avatar and a name line, and places the name centred beneath the
 * picture.
 */
#include "chat/screens/QKLGroupInfoCollectionViewCell.h"

#include "common/screens/QKLAvatar.h"
#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

QKLGroupInfoCollectionViewCell::QKLGroupInfoCollectionViewCell(QWidget* parent)
    : CollectionViewCell(kIdentifier, parent) {
  avatar_ = new QKLAvatar(contentView());
  // Half of the 48-pixel side set in layoutSubviews, so the avatar is a circle; change both
  // together.
  avatar_->setCornerRadius(24);
  nameLabel_ = new Label(contentView());
  nameLabel_->setTextFont(systemFont(13));
  nameLabel_->setTextColor(QColor(0x33, 0x33, 0x33));
  nameLabel_->setTextAlignment(Qt::AlignHCenter);
}

void QKLGroupInfoCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const int w = contentView()->width();
  // Centred across: at kWidth 64 this gives x = 8.
  avatar_->setGeometry((w - 48) / 2, 6, 48, 48);
  nameLabel_->setGeometry(0, 58, w, 20);
}

}  // namespace qkl
