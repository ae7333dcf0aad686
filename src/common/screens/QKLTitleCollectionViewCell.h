#ifndef QKL_COMMON_SCREENS_QKLTITLECOLLECTIONVIEWCELL_H_
#define QKL_COMMON_SCREENS_QKLTITLECOLLECTIONVIEWCELL_H_

#include "ui/CollectionViewCell.h"

namespace qkl {

class Label;

// A title of QKLPageSwipeView's title bar: green with a green line when selected.
// Main thread only.
class QKLTitleCollectionViewCell : public CollectionViewCell {
  Q_OBJECT

 public:
  explicit QKLTitleCollectionViewCell(QWidget* parent = nullptr);

  Label* titleLabel() const { return titleLabel_; }
  View* bottomLine() const { return bottomLine_; }
  void setSelected(bool selected) override;
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  Label* titleLabel_;
  View* bottomLine_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLTITLECOLLECTIONVIEWCELL_H_
