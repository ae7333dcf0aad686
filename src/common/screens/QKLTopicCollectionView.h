#ifndef QKL_COMMON_SCREENS_QKLTOPICCOLLECTIONVIEW_H_
#define QKL_COMMON_SCREENS_QKLTOPICCOLLECTIONVIEW_H_

#include <functional>
#include <memory>

#include <QPointer>

#include "common/QKLTopicCollectionViewModel.h"
#include "foundation/Disposable.h"
#include "ui/CollectionView.h"
#include "ui/View.h"

namespace qkl {

class ActivityIndicatorView;
class Label;

// The grid of the news' home topics, four to a row, in the news list's header and the class
// circle's. It shows the cached topics at once, fetches on refreshData() and tells its height
// (65 per row, 14 between rows, one row at least) through heightDidChanged at the end of every
// fetch, successful or not. A failed fetch shows its error over the topics it still holds.
// Main thread only.
class QKLTopicCollectionView : public View, public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  static constexpr double kItemHeight = 65;
  static constexpr double kLineSpacing = 14;

  explicit QKLTopicCollectionView(QKLTopicCollectionViewModel::Services services, QWidget* parent = nullptr);
  ~QKLTopicCollectionView() override;

  void refreshData();

  int64_t numberPerRow() const { return numberPerRow_; }
  void setNumberPerRow(int64_t value) { numberPerRow_ = value > 0 ? value : 1; }
  int64_t maxRowToDisplay() const { return maxRowToDisplay_; }
  void setMaxRowToDisplay(int64_t value) { maxRowToDisplay_ = value; }
  double minHeightToDisplay() const { return minHeightToDisplay_; }
  void setHeightDidChanged(std::function<void(double)> block) { heightDidChanged_ = std::move(block); }

  QKLTopicCollectionViewModel& viewModel() { return *viewModel_; }
  CollectionView* collectionView() const { return collectionView_; }
  Label* errorTipsLabel() const { return errorTipsLabel_; }
  QSizeF itemSize() const { return itemSize_; }

  int numberOfItems(CollectionView& view, int section) override;
  CollectionViewCell* cellForItem(CollectionView& view, const IndexPath& indexPath) override;
  void didSelectItem(CollectionView& view, const IndexPath& indexPath) override;

 protected:
  void layoutSubviews() override;

 private:
  void calculateItemSize();
  void resetHeight();

  std::unique_ptr<QKLTopicCollectionViewModel> viewModel_;
  CollectionView* collectionView_;
  Label* errorTipsLabel_;
  ActivityIndicatorView* indicatorView_;
  QSizeF itemSize_;
  int64_t numberPerRow_ = 4;
  int64_t maxRowToDisplay_ = 0;
  double minHeightToDisplay_ = 0;
  std::function<void(double)> heightDidChanged_;
  ScopedDisposable fetching_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLTOPICCOLLECTIONVIEW_H_
