/*
 * Shows the view model's topics as a grid, with a spinner and an error label over it.
 * refreshData() starts a fetch whose callbacks reload the grid or show the error, and both then
 * report the height through resetHeight(). The grid asks this view for its cells as data source,
 * and the answers are read from the view model by index, so the topics live there and this view
 * keeps layout state. Taps go to the view model too.
 */
#include "common/screens/QKLTopicCollectionView.h"

#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/QKLTopicCollectionViewCell.h"
#include "foundation/ErrorReason.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLTopicCollectionView::QKLTopicCollectionView(QKLTopicCollectionViewModel::Services services, QWidget* parent)
    : View(parent) {
  CollectionViewFlowLayout flow;
  flow.minimumLineSpacing = kLineSpacing;
  // With no gap between items, four widths of a quarter each add up to exactly the row's width.
  flow.minimumInteritemSpacing = 0;
  collectionView_ = new CollectionView(flow, this);
  collectionView_->setBackgroundColor(Qt::transparent);
  errorTipsLabel_ = new Label(this);
  errorTipsLabel_->setNumberOfLines(0);
  errorTipsLabel_->setTextFont(systemFont(14));
  errorTipsLabel_->setTextColor(QColor::fromRgbF(0.5, 0.5, 0.5));
  errorTipsLabel_->setTextAlignment(Qt::AlignCenter);
  errorTipsLabel_->hide();
  indicatorView_ = new ActivityIndicatorView(ActivityIndicatorStyle::kWhiteLarge, this);
  indicatorView_->setHidesWhenStopped(true);
  collectionView_->registerCell(QKLTopicCollectionViewCell::kIdentifier, [] { return new QKLTopicCollectionViewCell; });
  viewModel_ = std::make_unique<QKLTopicCollectionViewModel>(std::move(services));
  numberPerRow_ = 4;
  viewModel_->setNumberPerRow(numberPerRow_);
  // The view model must exist by now, since the data source methods read it.
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);
}

QKLTopicCollectionView::~QKLTopicCollectionView() { *alive_ = false; }

void QKLTopicCollectionView::layoutSubviews() {
  collectionView_->setGeometry(rect());
  errorTipsLabel_->setGeometry(rect());
  const QSizeF size = indicatorView_->sizeThatFits(QSizeF());
  indicatorView_->setGeometry(static_cast<int>((width() - size.width()) / 2), static_cast<int>((height() - size.height()) / 2),
                              static_cast<int>(size.width()), static_cast<int>(size.height()));
  calculateItemSize();
}

void QKLTopicCollectionView::refreshData() {
  errorTipsLabel_->hide();
  indicatorView_->startAnimating();
  // The callbacks capture a bare this; the token expires when the view's members are destroyed,
  // and a late result is then dropped.
  std::weak_ptr<bool> alive = alive_;
  fetching_ += viewModel_->fetchTopicList().subscribe(
      [this, alive](const QKLTopicCollectionViewModel::TopicList&) {
        if (alive.expired()) return;
        indicatorView_->stopAnimating();
        calculateItemSize();
        collectionView_->reloadData();
        resetHeight();
      },
      [this, alive](const Error& error) {
        if (alive.expired()) return;
        // The topics shown before stay under the error.
        errorTipsLabel_->setText(errorMessage(error));
        errorTipsLabel_->show();
        // Raised so that the grid, which keeps its cells, does not cover the text.
        errorTipsLabel_->raise();
        indicatorView_->stopAnimating();
        resetHeight();
      },
      [] {});
}

void QKLTopicCollectionView::calculateItemSize() {
  const CollectionViewFlowLayout& flow = collectionView_->flowLayout();
  const double width = collectionView_->width() - flow.sectionInset.left - flow.sectionInset.right;
  // A 375-point grid without insets gives items of 93.75 by 65; max() keeps the width from going
  // negative when the insets exceed the grid.
  const QSizeF size(std::max(0.0, width / static_cast<double>(numberPerRow_)), kItemHeight);
  // Layout passes that change nothing stop here, so the flow is not set again each time.
  if (size == itemSize_) return;
  itemSize_ = size;
  CollectionViewFlowLayout next = flow;
  next.itemSize = size;
  collectionView_->setFlowLayout(next);
}

void QKLTopicCollectionView::resetHeight() {
  // Stored before the callback runs, so that minHeightToDisplay() already agrees with the value it
  // gets.
  minHeightToDisplay_ = QKLTopicCollectionViewModel::heightWithCount(viewModel_->countOfTopics(), numberPerRow_);
  if (heightDidChanged_) heightDidChanged_(minHeightToDisplay_);
}

int QKLTopicCollectionView::numberOfItems(CollectionView&, int) {
  // The item size follows the grid's width in layoutSubviews(): changing the flow here, in the
  // middle of the collection's own layout, would drop the cells it is placing.
  return static_cast<int>(viewModel_->countOfTopics());
}

CollectionViewCell* QKLTopicCollectionView::cellForItem(CollectionView& view, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLTopicCollectionViewCell*>(view.dequeueReusableCell(QKLTopicCollectionViewCell::kIdentifier));
  cell->titleLabel()->setText(viewModel_->titleWithIndex(indexPath.row).value_or(""));
  // A topic without an icon leaves the image alone; prepareForReuse() has cleared what a reused
  // cell showed before.
  if (auto icon = viewModel_->iconWithIndex(indexPath.row)) {
    if (icon->local) {
      cell->imageView()->setImage(Image::named(icon->name));
    } else {
      qkl_setImageWithURL(*cell->imageView(), icon->name);
    }
  }
  return cell;
}

void QKLTopicCollectionView::didSelectItem(CollectionView&, const IndexPath& indexPath) {
  viewModel_->didTouchedItemWithIndex(indexPath.row);
}

}  // namespace qkl
