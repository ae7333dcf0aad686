#ifndef QKL_COMMON_SCREENS_ARSEGMENTBARITEM_H_
#define QKL_COMMON_SCREENS_ARSEGMENTBARITEM_H_

#include "ui/CollectionViewCell.h"

namespace qkl {

class Label;

// The plain item of a segment bar: a centred title.
// Main thread only.
class ARSegmentBarItem : public CollectionViewCell {
  Q_OBJECT

 public:
  explicit ARSegmentBarItem(QWidget* parent = nullptr);
  Label* titleLabel() const { return titleLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* titleLabel_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_ARSEGMENTBARITEM_H_
