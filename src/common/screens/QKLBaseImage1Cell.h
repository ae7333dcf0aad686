#ifndef QKL_COMMON_SCREENS_QKLBASEIMAGE1CELL_H_
#define QKL_COMMON_SCREENS_QKLBASEIMAGE1CELL_H_

#include <string>

#include "common/screens/QKLBaseCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

// A base row showing a title with an image, e.g. "头像" with the user's avatar.
// The row's configuration block fills the views; reuse clears them.
// Main thread only.
class QKLBaseImage1Cell : public QKLBaseCell {
  Q_OBJECT

 public:
  explicit QKLBaseImage1Cell(std::string reuseIdentifier = "QKLBaseImage1Cell", QWidget* parent = nullptr);

  ImageView* icon() const { return icon_; }
  Label* title() const { return title_; }

  void prepareForReuse() override;

 protected:
  double rowHeight() const override { return 70; }
  void layoutSubviews() override;

 private:
  ImageView* icon_;
  Label* title_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLBASEIMAGE1CELL_H_
