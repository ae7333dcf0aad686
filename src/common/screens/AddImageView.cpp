/*
 * Shows the picked photos in a grid that does not scroll and is its own data source. The photo
 * list and the maximum decide both the item count and the height, so a change of the list goes
 * through resizeHeight and then reloadData. Taps come back from the cells through blocks and are
 * passed on to the delegate, if one is set.
 */
#include "common/screens/AddImageView.h"

#include <QPointer>

#include "common/AddImageGrid.h"
#include "common/screens/ImageCollectionCell.h"
#include "common/screens/MainScreen.h"
#include "ui/Button.h"

namespace qkl {

AddImageView::AddImageView(QWidget* parent) : View(parent) { setInitData(); }

// The collection view is a child widget and goes only after this body has run, so its pointer back
// to this data source is cleared first.
AddImageView::~AddImageView() { collectionView_->setDataSource(nullptr); }

void AddImageView::setInitData() {
  const double side = AddImageGrid::tileSide(MainScreen::size().width());
  imageSize_ = QSizeF(side, side);
  CollectionViewFlowLayout flow;
  flow.itemSize = imageSize_;
  flow.minimumInteritemSpacing = 0;
  flow.minimumLineSpacing = AddImageGrid::kLineSpacing;
  flow.sectionInset = {10, 0, 10, 0};
  collectionView_ = new CollectionView(flow, this);
  collectionView_->setGeometry(10, 0, std::max(0, width() - 20), height());
  collectionView_->setScrollEnabled(false);
  collectionView_->registerCell(ImageCollectionCell::kReuseIdentifier, [] { return new ImageCollectionCell(); });
  collectionView_->setDataSource(this);
  setLayoutBlock([this](View&) { collectionView_->setGeometry(10, 0, std::max(0, width() - 20), height()); });
  // No delegate can be set yet, so this first sizing is reported to nobody.
  resizeHeight();
}

int AddImageView::numberOfItems(CollectionView&, int) {
  const int64_t photos = imageItemsCounts();
  // The extra item is the add tile: with a maximum of 9, 4 photos give 5 items and 9 photos give
  // 9.
  return static_cast<int>(photos != maxSize_ ? photos + 1 : photos);
}

CollectionViewCell* AddImageView::cellForItem(CollectionView& view, const IndexPath& indexPath) {
  auto* cell = static_cast<ImageCollectionCell*>(view.dequeueReusableCell(ImageCollectionCell::kReuseIdentifier));
  QPointer<AddImageView> grid(this);
  QPointer<ImageCollectionCell> weakCell(cell);
  // The row just past the last photo is the add tile; a full grid has no such row.
  if (indexPath.row == static_cast<int>(imageItems_.size())) {
    cell->addImageBtn()->setBackgroundImage(Image::named("icon_add_photo"));
    cell->addImageBtn()->setProperty("tag", -1);
    cell->addImageBtn()->setAccessibleName(QStringLiteral("添加图片"));
    cell->deletedButton()->hide();
    cell->setTouchedBlock([grid] {
      if (grid) grid->addImageAddClickEvent();
    });
    // A reused cell may still hold the delete block of a photo, so it is emptied here.
    cell->setDeletedBlock({});
  } else {
    cell->addImageBtn()->setBackgroundImage(imageItems_[static_cast<size_t>(indexPath.row)]);
    cell->addImageBtn()->setImage({});
    cell->addImageBtn()->setProperty("tag", indexPath.row);
    cell->addImageBtn()->setAccessibleName(QStringLiteral("图片%1").arg(indexPath.row + 1));
    cell->deletedButton()->show();
    // The index is read at the tap: cells are reused.
    cell->setTouchedBlock([grid, weakCell] {
      if (grid && weakCell) grid->imageClickEvent(weakCell->addImageBtn()->property("tag").toLongLong());
    });
    cell->setDeletedBlock([grid, weakCell] {
      if (grid && weakCell && grid->delegate_) {
        grid->delegate_->addImageView(*grid, weakCell->addImageBtn()->property("tag").toLongLong());
      }
    });
  }
  return cell;
}

void AddImageView::resizeHeight() {
  const double h = AddImageGrid::height(imageItemsCounts(), maxSize_, imageSize_.height());
  collectionView_->setGeometry(collectionView_->x(), collectionView_->y(), collectionView_->width(), static_cast<int>(h));
  resize(width(), static_cast<int>(h));
  // The reported height keeps its fraction, while the widgets above are cut to whole points.
  if (delegate_) delegate_->addImageViewBoundsChanged(*this, QRectF(0, 0, width(), h));
}

void AddImageView::addImageArray(const std::vector<Image>& images) {
  if (imageItemsCounts() == maxSize_) {
    collectionView_->reloadData();
    return;
  }
  // The result is added to images.begin() below, so it must not exceed images.size().
  const int64_t room = AddImageGrid::room(imageItemsCounts(), static_cast<int64_t>(images.size()), maxSize_);
  imageItems_.insert(imageItems_.end(), images.begin(), images.begin() + room);
  resizeHeight();
  collectionView_->reloadData();
}

void AddImageView::clearImateItems() {
  imageItems_.clear();
  resizeHeight();
  collectionView_->reloadData();
}

void AddImageView::addImageAddClickEvent() {
  if (delegate_) delegate_->addImageViewSelected();
}

void AddImageView::imageClickEvent(int64_t tag) {
  if (delegate_) delegate_->addImageViewClicked(tag);
}

}  // namespace qkl
