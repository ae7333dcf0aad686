#ifndef QKL_UI_COLLECTIONVIEW_H_
#define QKL_UI_COLLECTIONVIEW_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/CollectionViewCell.h"
#include "ui/ReuseQueue.h"
#include "ui/ScrollView.h"

namespace qkl {

class CollectionView;

// A flow of equal items in rows, section after section (photo grids): as many items per row as
// fit, the spare width spread between them.
struct CollectionViewFlowLayout {
  QSizeF itemSize{50, 50};
  double minimumInteritemSpacing = 10;
  double minimumLineSpacing = 10;
  EdgeInsets sectionInset;
};

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView& view) { return 1; }
  virtual int numberOfItems(CollectionView& view, int section) = 0;
  // As a rule view.dequeueReusableCell(identifier), filled for the item. nullptr leaves a gap.
  virtual CollectionViewCell* cellForItem(CollectionView& view, const IndexPath& indexPath) = 0;
};

class CollectionViewDelegate {
 public:
  virtual ~CollectionViewDelegate() = default;
  virtual void didSelectItem(CollectionView& view, const IndexPath& indexPath) {}
};

// A scrolling grid, virtualised like TableView: only the items on screen (plus a margin) have
// cells, reused by identifier. Item changes are shown by reloadData().
// The data source and the delegate are not owned. Main thread only.
class CollectionView : public ScrollView {
  Q_OBJECT

 public:
  static constexpr double kPreloadMargin = 50;

  explicit CollectionView(CollectionViewFlowLayout layout = {}, QWidget* parent = nullptr);

  void setFlowLayout(CollectionViewFlowLayout layout);
  const CollectionViewFlowLayout& flowLayout() const { return flow_; }
  void setDataSource(CollectionViewDataSource* dataSource);
  void setDelegate(CollectionViewDelegate* delegate) { delegate_ = delegate; }

  void registerCell(const std::string& identifier, std::function<CollectionViewCell*()> factory);
  CollectionViewCell* dequeueReusableCell(const std::string& identifier);
  void reloadData();

  int numberOfItems(int section);
  QRectF rectForItem(const IndexPath& indexPath);
  CollectionViewCell* cellForItem(const IndexPath& indexPath) const;
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
  void scrollToItem(const IndexPath& indexPath, bool animated = false);
  int liveCellCount() const;

  // For CollectionViewCell.
  void cellTapped(CollectionViewCell* cell);

 protected:
  void layoutContent() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Section {
    double top = 0;
    int items = 0;
    int columns = 1;
    double spacing = 0;
    double bottom = 0;
  };
  void ensureLoaded();
  void rebuildGeometry();

  CollectionViewFlowLayout flow_;
  CollectionViewDataSource* dataSource_ = nullptr;
  CollectionViewDelegate* delegate_ = nullptr;
  ReuseQueue<CollectionViewCell> cells_;
  std::map<IndexPath, CollectionViewCell*> visible_;
  std::vector<Section> sections_;
  bool loaded_ = false;
  bool inLayout_ = false;
  int lastWidth_ = -1;
};

}  // namespace qkl

#endif  // QKL_UI_COLLECTIONVIEW_H_
