#ifndef QKL_HOMEWORK_SCREENS_QKLSERVICEINFOCELL_H_
#define QKL_HOMEWORK_SCREENS_QKLSERVICEINFOCELL_H_

#include "ui/TableViewCell.h"

namespace qkl {

class ImageView;
class Label;

// One line of what the review service offers: an icon and its text. Reuse clears both.
// Main thread only.
class QKLServiceInfoCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLServiceInfoCell";
  QKLServiceInfoCell();

  ImageView* icon() const { return icon_; }
  Label* info() const { return info_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  ImageView* icon_;
  Label* info_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLSERVICEINFOCELL_H_
