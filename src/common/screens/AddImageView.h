#ifndef QKL_COMMON_SCREENS_ADDIMAGEVIEW_H_
#define QKL_COMMON_SCREENS_ADDIMAGEVIEW_H_

#include <QRectF>
#include <cstdint>
#include <vector>

#include "ui/CollectionView.h"
#include "ui/Image.h"
#include "ui/View.h"

namespace qkl {

class AddImageView;

// What the picked-photo grid tells the composer. Every method is optional.
class AddImageViewDelegate {
 public:
  virtual ~AddImageViewDelegate() = default;
  virtual void addImageViewSelected() {}
  virtual void addImageViewClicked(int64_t index) {}
  virtual void addImageView(AddImageView& view, int64_t deletedForIndex) {}
  virtual void addImageViewBoundsChanged(AddImageView& view, QRectF bounds) {}
};

// The grid of picked photos in composing screens: four square tiles a row, a delete button on
// each photo, an add tile while there is room, and a height that follows the rows. The grid
// never removes a photo itself: its delegate removes it from its own list and sets the new one.
// Main thread only.
class AddImageView : public View, public CollectionViewDataSource {
  Q_OBJECT

 public:
  explicit AddImageView(QWidget* parent = nullptr);
  ~AddImageView() override;

  // Not retained.
  void setDelegate(AddImageViewDelegate* delegate) { delegate_ = delegate; }

  // Appends the images, the first ones up to MaxSize; a full grid only reloads.
  void addImageArray(const std::vector<Image>& images);
  void clearImateItems();
  int64_t imageItemsCounts() const { return static_cast<int64_t>(imageItems_.size()); }
  const std::vector<Image>& imageItems() const { return imageItems_; }
  void resizeHeight();

  int64_t MaxSize() const { return maxSize_; }
  void setMaxSize(int64_t size) { maxSize_ = size; }
  QSizeF imageSize() const { return imageSize_; }
  CollectionView* collectionView() const { return collectionView_; }

  // Tile actions, forwarded to the delegate.
  void addImageAddClickEvent();
  void imageClickEvent(int64_t tag);

  int numberOfItems(CollectionView& view, int section) override;
  CollectionViewCell* cellForItem(CollectionView& view, const IndexPath& indexPath) override;

 private:
  void setInitData();

  AddImageViewDelegate* delegate_ = nullptr;
  CollectionView* collectionView_ = nullptr;
  std::vector<Image> imageItems_;
  int64_t maxSize_ = 1;
  QSizeF imageSize_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_ADDIMAGEVIEW_H_
