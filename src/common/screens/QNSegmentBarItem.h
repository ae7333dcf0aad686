#ifndef QKL_COMMON_SCREENS_QNSEGMENTBARITEM_H_
#define QKL_COMMON_SCREENS_QNSEGMENTBARITEM_H_

#include "ui/CollectionViewCell.h"

namespace qkl {

class ImageView;
class Label;

// A segment bar item with a red dot at the top right of its title.
// Main thread only.
class QNSegmentBarItem : public CollectionViewCell {
  Q_OBJECT

 public:
  explicit QNSegmentBarItem(QWidget* parent = nullptr);
  Label* titleLabel() const { return titleLabel_; }
  ImageView* redDot() const { return redDot_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* titleLabel_;
  ImageView* redDot_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QNSEGMENTBARITEM_H_
