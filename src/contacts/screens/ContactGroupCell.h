#ifndef QKL_CONTACTS_SCREENS_CONTACTGROUPCELL_H_
#define QKL_CONTACTS_SCREENS_CONTACTGROUPCELL_H_

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace qkl {

// A group of the address book, with a disclosure mark. Main thread only.
class ContactGroupCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "ContactGroupCell";

  explicit ContactGroupCell(std::string identifier = kIdentifier);
  Label* groupNameLabel() const { return groupNameLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* groupNameLabel_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTGROUPCELL_H_
