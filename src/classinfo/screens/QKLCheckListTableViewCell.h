#ifndef QKL_CLASSINFO_SCREENS_QKLCHECKLISTTABLEVIEWCELL_H_
#define QKL_CLASSINFO_SCREENS_QKLCHECKLISTTABLEVIEWCELL_H_

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace qkl {

// A row of a picker: a check mark ("choosed" / "choose") and a name. Main thread only.
class QKLCheckListTableViewCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLCheckListTableViewCell";

  explicit QKLCheckListTableViewCell(std::string identifier = kIdentifier);

  bool isChecked() const { return isChecked_; }
  void setIsChecked(bool checked);
  ImageView* iconImage() const { return iconImage_; }
  Label* checkName() const { return checkName_; }

 protected:
  void layoutSubviews() override;

 private:
  bool isChecked_ = false;
  ImageView* iconImage_;
  Label* checkName_;
};

}  // namespace qkl

#endif  // QKL_CLASSINFO_SCREENS_QKLCHECKLISTTABLEVIEWCELL_H_
