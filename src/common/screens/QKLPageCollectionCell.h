#ifndef QKL_COMMON_SCREENS_QKLPAGECOLLECTIONCELL_H_
#define QKL_COMMON_SCREENS_QKLPAGECOLLECTIONCELL_H_

#include "ui/CollectionViewCell.h"

namespace qkl {

class QKLPageView;

// A page of QKLPageSwipeView: holds one QKLPageView, set once and reused.
// Main thread only.
class QKLPageCollectionCell : public CollectionViewCell {
  Q_OBJECT

 public:
  explicit QKLPageCollectionCell(QWidget* parent = nullptr);

  // Does nothing when the cell already holds a page view. Takes ownership of `view`.
  void setContentView(QKLPageView* view);
  // The page view the cell holds, or nullptr.
  QKLPageView* pageView() const;

 protected:
  void layoutSubviews() override;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLPAGECOLLECTIONCELL_H_
