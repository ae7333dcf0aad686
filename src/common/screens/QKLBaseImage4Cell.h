#ifndef QKL_COMMON_SCREENS_QKLBASEIMAGE4CELL_H_
#define QKL_COMMON_SCREENS_QKLBASEIMAGE4CELL_H_

#include <string>

#include "common/screens/QKLBaseCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

// A base row showing a title, a second line and a picture (the school portal banner row).
// The row's configuration block fills the views; reuse clears them.
// Main thread only.
class QKLBaseImage4Cell : public QKLBaseCell {
  Q_OBJECT

 public:
  explicit QKLBaseImage4Cell(std::string reuseIdentifier = "QKLBaseImage4Cell", QWidget* parent = nullptr);

  ImageView* icon() const { return icon_; }
  Label* title() const { return title_; }
  Label* detail() const { return detail_; }

  void prepareForReuse() override;

 protected:
  double rowHeight() const override { return 70; }
  void layoutSubviews() override;

 private:
  ImageView* icon_;
  Label* title_;
  Label* detail_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLBASEIMAGE4CELL_H_
