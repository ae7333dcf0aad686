#ifndef QKL_COMMON_SCREENS_QKLBASEVALUE1CELL_H_
#define QKL_COMMON_SCREENS_QKLBASEVALUE1CELL_H_

#include <string>

#include "common/screens/QKLBaseCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

// A base row showing a title with a value (settings, class list, visitor profile).
// The row's configuration block fills the views; reuse clears them.
// Main thread only.
class QKLBaseValue1Cell : public QKLBaseCell {
  Q_OBJECT

 public:
  explicit QKLBaseValue1Cell(std::string reuseIdentifier = "QKLBaseValue1Cell", QWidget* parent = nullptr);

  Label* title() const { return title_; }
  Label* detail() const { return detail_; }

  void prepareForReuse() override;

 protected:
  double rowHeight() const override { return 44; }
  void layoutSubviews() override;

 private:
  Label* title_;
  Label* detail_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLBASEVALUE1CELL_H_
