#ifndef QKL_CONTACTS_SCREENS_CONTACTSECTIONHEADERVIEW_H_
#define QKL_CONTACTS_SCREENS_CONTACTSECTIONHEADERVIEW_H_

#include "ui/Label.h"
#include "ui/TableViewHeaderFooterView.h"

namespace qkl {

// The header of a section by initial letter: the key in bold on a light grey band.
// Main thread only.
class ContactSectionHeaderView : public TableViewHeaderFooterView {
 public:
  static constexpr const char* kIdentifier = "ContactSectionHeaderView";

  ContactSectionHeaderView();
  Label* keyLabel() const { return keyLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* keyLabel_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTSECTIONHEADERVIEW_H_
