/*
 * Builds the cell's two buttons and routes their taps to the owner's blocks; a tap whose block is
 * not set does nothing.
 */
#include "common/screens/ImageCollectionCell.h"

#include "ui/Button.h"
#include "ui/Image.h"

namespace qkl {

ImageCollectionCell::ImageCollectionCell(QWidget* parent)
    : CollectionViewCell(kReuseIdentifier, parent),
      addImageBtn_(new Button(contentView())),
      deletedButton_(new Button(contentView())) {
  deletedButton_->setImage(Image::named("icon_delete_photo"));
  deletedButton_->setAccessibleName(QStringLiteral("删除"));
  deletedButton_->setHitEdgeInsets({-6, -6, -6, -6});
  addImageBtn_->setTapAction([this] { buttonAction(); });
  deletedButton_->setTapAction([this] { deleteAction(); });
}

void ImageCollectionCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  addImageBtn_->setGeometry(contentView()->rect());
  // In a cell 100 wide the button spans x 76 to 98, 2 in from the right edge and over the tile
  // button.
  deletedButton_->setGeometry(width() - 24, 2, 22, 22);
  deletedButton_->raise();
}

}  // namespace qkl
