#ifndef QKL_CONTACTS_SCREENS_CONTACTPERSONCELL_H_
#define QKL_CONTACTS_SCREENS_CONTACTPERSONCELL_H_

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace qkl {

// A person of the person list: the name, and either the call button (a number is known) or the
// sub label saying that none is. Main thread only.
class ContactPersonCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "ContactPersonCell";
  static constexpr const char* kNoNumber = "未留电话";

  explicit ContactPersonCell(std::string identifier = kIdentifier);

  Label* nameLabel() const { return nameLabel_; }
  Label* subLabel() const { return subLabel_; }
  Button* callButton() const { return callButton_; }
  // Shows the call button when `callable`, else the sub label's "未留电话". Both texts are drawn
  // by the cell (its standard labels), not shown as widgets of their own.
  void setCallable(bool callable);
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  Label* nameLabel_;
  Label* subLabel_;
  Button* callButton_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTPERSONCELL_H_
