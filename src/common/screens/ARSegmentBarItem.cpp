/*
 * Builds a segment bar cell whose white, centred label is made on the content view and stretched
 * over it at each layout pass.
 */
#include "common/screens/ARSegmentBarItem.h"

#include "ui/Label.h"

namespace qkl {

ARSegmentBarItem::ARSegmentBarItem(QWidget* parent)
    : CollectionViewCell("ARSegmentBarItem", parent), titleLabel_(new Label(contentView())) {
  titleLabel_->setTextAlignment(Qt::AlignCenter);
  titleLabel_->setTextColor(Qt::white);
}

void ARSegmentBarItem::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  titleLabel_->setGeometry(contentView()->rect());
}

}  // namespace qkl
