/*
 * Shows up to four photos in a fixed set of image views at the right of a titled row. The views
 * are made once and hidden; showPhotos() then shows, loads or hides each by its slot, and reuse
 * goes through the same method.
 */
#include "contacts/screens/ContactAlbumCell.h"

#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {

ContactAlbumCell::ContactAlbumCell(std::string identifier) : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  nameLabel_ = new Label("相册", contentView());
  nameLabel_->setTextFont(systemFont(15));
  nameLabel_->setTextColor(colorWithRGB(0x333333));
  for (int i = 0; i < kImageCount; ++i) {
    auto* view = new ImageView(contentView());
    view->setContentMode(ContentMode::kScaleAspectFill);
    view->hide();
    imageViews_.push_back(view);
  }
  setAccessoryType(TableViewCellAccessoryType::kDisclosureIndicator);
}

void ContactAlbumCell::showPhotos(const std::vector<std::optional<std::string>>& slots, bool thumbnails) {
  for (size_t i = 0; i < imageViews_.size(); ++i) {
    ImageView* view = imageViews_[i];
    // A list shorter than the views counts as empty slots at its end; slots beyond the last view
    // are ignored.
    const std::optional<std::string> photo = i < slots.size() ? slots[i] : std::nullopt;
    if (!photo) {
      // Stops a load still running for the former photo, which could otherwise finish in a view
      // that now has none.
      view->cancelImageLoad();
      view->hide();
      continue;
    }
    view->show();
    // Falls back to the original address when no thumbnail address can be formed.
    std::string url = thumbnails ? thumbnailUrlWithOriginUrl(*view, *photo).value_or(*photo) : *photo;
    view->setImageURL(url, Image::named("placeholder"));
  }
}

void ContactAlbumCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // An empty list empties every view, so no picture of the former row is left.
  showPhotos({}, false);
}

void ContactAlbumCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int h = contentView()->height();
  nameLabel_->setGeometry(15, 0, 60, h);
  // Each picture takes 56 with its gap: at a width of 320 they start at 96, 152, 208 and 264, and
  // the last ends 6 short of the edge.
  int x = contentView()->width() - kImageCount * (kImageSide + 6);
  for (ImageView* view : imageViews_) {
    view->setGeometry(x, (h - kImageSide) / 2, kImageSide, kImageSide);
    x += kImageSide + 6;
  }
}

}  // namespace qkl
