#ifndef QKL_COMMON_SCREENS_QKLREADSTATUSCELL_H_
#define QKL_COMMON_SCREENS_QKLREADSTATUSCELL_H_

#include "ui/TableViewCell.h"

namespace qkl {

class Label;

// One person of a read-status list: the name on the left, the status text on the right.
// Main thread only.
class QKLReadStatusCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLReadStatusCell";

  QKLReadStatusCell();

  Label* nameLabel() const { return nameLabel_; }
  Label* statusLabel() const { return statusLabel_; }

  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  Label* nameLabel_;
  Label* statusLabel_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLREADSTATUSCELL_H_
