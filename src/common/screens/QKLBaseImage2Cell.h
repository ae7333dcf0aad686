#ifndef QKL_COMMON_SCREENS_QKLBASEIMAGE2CELL_H_
#define QKL_COMMON_SCREENS_QKLBASEIMAGE2CELL_H_

#include <string>

#include "common/screens/QKLBaseCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

// A base row showing the profile header: avatar, nickname, school name, a role tag on its background image, a right-hand
// text and icon.
// The row's configuration block fills the views; reuse clears them.
// Main thread only.
class QKLBaseImage2Cell : public QKLBaseCell {
  Q_OBJECT

 public:
  explicit QKLBaseImage2Cell(std::string reuseIdentifier = "QKLBaseImage2Cell", QWidget* parent = nullptr);

  ImageView* icon() const { return icon_; }
  Label* title() const { return title_; }
  Label* detail() const { return detail_; }
  Label* role() const { return role_; }
  ImageView* roleBackground() const { return roleBackground_; }
  Label* rightTitle() const { return rightTitle_; }
  ImageView* rightIcon() const { return rightIcon_; }

  void prepareForReuse() override;

 protected:
  double rowHeight() const override { return 90; }
  void layoutSubviews() override;

 private:
  ImageView* icon_;
  Label* title_;
  Label* detail_;
  Label* role_;
  ImageView* roleBackground_;
  Label* rightTitle_;
  ImageView* rightIcon_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLBASEIMAGE2CELL_H_
