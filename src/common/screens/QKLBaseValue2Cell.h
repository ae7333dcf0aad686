#ifndef QKL_COMMON_SCREENS_QKLBASEVALUE2CELL_H_
#define QKL_COMMON_SCREENS_QKLBASEVALUE2CELL_H_

#include <string>

#include "common/screens/QKLBaseCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

// A base row showing a field name with its value (user detail: "姓名" and the nickname).
// The row's configuration block fills the views; reuse clears them.
// Main thread only.
class QKLBaseValue2Cell : public QKLBaseCell {
  Q_OBJECT

 public:
  explicit QKLBaseValue2Cell(std::string reuseIdentifier = "QKLBaseValue2Cell", QWidget* parent = nullptr);

  Label* title() const { return title_; }
  Label* detail() const { return detail_; }
  ImageView* icon() const { return icon_; }

  void prepareForReuse() override;

 protected:
  double rowHeight() const override { return 44; }
  void layoutSubviews() override;

 private:
  Label* title_;
  Label* detail_;
  ImageView* icon_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLBASEVALUE2CELL_H_
