#ifndef QKL_ACCOUNT_SCREENS_QKLROLESELECTEDTABLEVIEWCELL_H_
#define QKL_ACCOUNT_SCREENS_QKLROLESELECTEDTABLEVIEWCELL_H_

#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace qkl {

// A row of the role-switch list: the role's name, green with a check mark when it is the
// current role, grey otherwise.
// Main thread only.
class QKLRoleSelectedTableViewCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLRoleSelectedTableViewCell";

  explicit QKLRoleSelectedTableViewCell(QWidget* parent = nullptr);

  bool isChecked() const { return isChecked_; }
  void setIsChecked(bool checked);
  Label* nameLabel() const { return nameLabel_; }
  Label* checkedImg() const { return checkedImg_; }

 protected:
  void layoutSubviews() override;

 private:
  bool isChecked_ = false;
  QPointer<Label> nameLabel_;
  QPointer<Label> checkedImg_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLROLESELECTEDTABLEVIEWCELL_H_
