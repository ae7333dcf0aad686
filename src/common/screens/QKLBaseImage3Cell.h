#ifndef QKL_COMMON_SCREENS_QKLBASEIMAGE3CELL_H_
#define QKL_COMMON_SCREENS_QKLBASEIMAGE3CELL_H_

#include <string>

#include "common/screens/QKLBaseCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

// A base row showing the visitor profile header: avatar and nickname.
// The row's configuration block fills the views; reuse clears them.
// Main thread only.
class QKLBaseImage3Cell : public QKLBaseCell {
  Q_OBJECT

 public:
  explicit QKLBaseImage3Cell(std::string reuseIdentifier = "QKLBaseImage3Cell", QWidget* parent = nullptr);

  ImageView* icon() const { return icon_; }
  Label* title() const { return title_; }

  void prepareForReuse() override;

 protected:
  double rowHeight() const override { return 90; }
  void layoutSubviews() override;

 private:
  ImageView* icon_;
  Label* title_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLBASEIMAGE3CELL_H_
