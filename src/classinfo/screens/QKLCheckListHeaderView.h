#ifndef QKL_CLASSINFO_SCREENS_QKLCHECKLISTHEADERVIEW_H_
#define QKL_CLASSINFO_SCREENS_QKLCHECKLISTHEADERVIEW_H_

#include <functional>

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace qkl {

// The header of a picker's list (style 0: "全部", no fold arrow) or of one group (style 1: a fold
// arrow, and its own check button). A tap on a group header folds or unfolds it; a tap on the
// list header, or on a group's check, toggles the check. Main thread only.
class QKLCheckListHeaderView : public View {
 public:
  // (new state, index)
  using Block = std::function<void(bool, int)>;

  QKLCheckListHeaderView();

  void setCheckedStyle(unsigned style, Block checkedBlock, Block unflodBlock);
  void updateUI();
  void setChecked(bool checked);
  void setUnfold(bool unfold);
  bool isChecked() const { return isChecked_; }
  bool isUnfold() const { return isUnfold_; }
  int index() const { return index_; }
  void setIndex(int index) { index_ = index; }
  Label* nameLabel() const { return nameLabel_; }
  Button* checkedBtn() const { return checkedBtn_; }
  ImageView* arrowIcon() const { return arrowIcon_; }

  void checkedAction();
  void fullAction();

 protected:
  void layoutSubviews() override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  unsigned style_ = 0;
  bool isChecked_ = false;
  bool isUnfold_ = false;
  int index_ = 0;
  Block checkedBlock_;
  Block unflodBlock_;
  ImageView* icon_;
  ImageView* arrowIcon_;
  Button* checkedBtn_;
  Label* nameLabel_;
};

}  // namespace qkl

#endif  // QKL_CLASSINFO_SCREENS_QKLCHECKLISTHEADERVIEW_H_
