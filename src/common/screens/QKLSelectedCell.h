#ifndef QKL_COMMON_SCREENS_QKLSELECTEDCELL_H_
#define QKL_COMMON_SCREENS_QKLSELECTEDCELL_H_

#include "ui/TableViewCell.h"

namespace qkl {

// A row of the single-choice list: a centred title, green when checked.
// Main thread only.
class QKLSelectedCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kReuseIdentifier = "QKLSelectedCell";

  explicit QKLSelectedCell(QWidget* parent = nullptr);

  bool isChecked() const { return isChecked_; }
  void setIsChecked(bool checked);

 protected:
  void layoutSubviews() override;

 private:
  bool isChecked_ = false;
  View* separator_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLSELECTEDCELL_H_
