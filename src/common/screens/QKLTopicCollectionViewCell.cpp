/*
 * A grid cell that centres a fixed-size icon above a title and clears both before it is reused.
 */
#include "common/screens/QKLTopicCollectionViewCell.h"

#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLTopicCollectionViewCell::QKLTopicCollectionViewCell(std::string identifier) : CollectionViewCell(std::move(identifier)) {
  imageView_ = new ImageView(contentView());
  imageView_->setContentMode(ContentMode::kScaleAspectFit);
  titleLabel_ = new Label(contentView());
  titleLabel_->setTextFont(systemFont(12));
  titleLabel_->setTextColor(QColor::fromRgbF(0.3333, 0.3333, 0.3333, 1));
  titleLabel_->setTextAlignment(Qt::AlignCenter);
}

void QKLTopicCollectionViewCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  // Stop the load before clearing, or the previous topic's picture could arrive later in a cell
  // that shows another topic.
  imageView_->cancelImageLoad();
  imageView_->setImage(Image());
  titleLabel_->setText(QString());
}

void QKLTopicCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  constexpr int kIcon = 45;
  const int titleTop = kIcon + 5;
  imageView_->setGeometry((w - kIcon) / 2, 0, kIcon, kIcon);
  // A cell 65 high leaves the title 15, from 50 down; a cell under 50 gives it no height.
  titleLabel_->setGeometry(0, titleTop, w, std::max(0, h - titleTop));
}

}  // namespace qkl
