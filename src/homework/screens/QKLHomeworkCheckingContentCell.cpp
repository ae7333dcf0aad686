/*
 * Shows a homework's title and state above a grid of its photos. Refilling stores a copy of the
 * model and asks for layout; the layout pass then creates, places and loads the tiles. Tiles are
 * kept for the cell's life and hidden when not needed, so a reused row creates only those it
 * lacks.
 */
#include "homework/screens/QKLHomeworkCheckingContentCell.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLHomeworkCheckingContentCell::QKLHomeworkCheckingContentCell()
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier),
      titleLabel_(new Label(contentView())),
      stateLabel_(new Label(contentView())),
      imagesContainerView_(new View(contentView())) {
  titleLabel_->setTextFont(systemFont(14));
  titleLabel_->setTextColor(colorWithRGB(0x333333));
  stateLabel_->setTextFont(systemFont(14));
  stateLabel_->setTextColor(colorWithRGB(0x39b54a));
  stateLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  imagesContainerView_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QKLHomeworkCheckingContentCell::refreshUIWithModel(const std::any& model) {
  const auto* content = std::any_cast<QKLHomeworkCheckingContentModel>(&model);
  if (!content) return;
  // The later layout pass reads the photos from this copy, so it does not depend on the caller's
  // model still existing.
  model_ = *content;
  titleLabel_->setText(content->title);
  stateLabel_->setText(content->state.value_or(""));
  setAccessibleName(QString::fromStdString(content->title + " " + content->state.value_or("")));
  setNeedsLayout();
}

// Hides and empties the tiles but keeps them for the next homework. Cancelling the loads keeps a
// late picture of the old homework out of the reused row.
void QKLHomeworkCheckingContentCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  for (ImageView* tile : imageViewArray_) {
    tile->hide();
    tile->cancelImageLoad();
    tile->setImage(Image());
  }
  model_.reset();
}

void QKLHomeworkCheckingContentCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // At width 375 the title spans 10 to 257, and the state follows from 257 to 364.
  titleLabel_->setGeometry(10, 10, width() / 2 + 60, 17);
  stateLabel_->setGeometry(width() / 2 + 70, 10, width() / 2 - 80, 17);
  imagesContainerView_->setGeometry(10, 47, qMax(0, width() - 20), qMax(0, height() - 57));
  const size_t count = model_ ? model_->photoUrls.size() : 0;
  while (imageViewArray_.size() < count) {
    auto* tile = new ImageView(imagesContainerView_);
    tile->setContentMode(ContentMode::kScaleAspectFill);
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->setBackgroundColor(colorWithRGB(0xeeeeee));
    imageViewArray_.push_back(tile);
  }
  for (size_t i = count; i < imageViewArray_.size(); ++i) imageViewArray_[i]->hide();
  // Also covers a cell without a model, which must not be read below.
  if (count == 0) return;
  const double tileSize = model_->defaultImageSize;
  const double step = tileSize + model_->imageSpacing;
  const size_t columns = static_cast<size_t>(reviewPhotoColumns(count));
  for (size_t i = 0; i < count; ++i) {
    ImageView* tile = imageViewArray_[i];
    if (count == 1) {
      tile->setGeometry(0, 0, 100, static_cast<int>(tileSize));
    } else {
      // Fills row by row: with 3 columns and a step of 85, photo 4 lies in column 1 of row 1, at
      // (85, 85).
      tile->setGeometry(static_cast<int>(step * static_cast<double>(i % columns)), static_cast<int>(step * static_cast<double>(i / columns)),
                        static_cast<int>(tileSize), static_cast<int>(tileSize));
    }
    // Layout can run many times for one model; an unchanged address does not start its load again.
    if (tile->imageURL() != model_->photoUrls[i]) tile->setImageURL(model_->photoUrls[i], Image::named("placeholder"));
    tile->show();
  }
}

}  // namespace qkl
