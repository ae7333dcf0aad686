#ifndef QKL_CONTACTS_SCREENS_CONTACTSECTIONHEADERVIEW_H_
#define QKL_CONTACTS_SCREENS_CONTACTSECTIONHEADERVIEW_H_

#include <QString>
#include <string>

#include "ui/DrawnText.h"
#include "ui/TableViewHeaderFooterView.h"

class QPaintEvent;

namespace qkl {

// The header of a section by initial letter: the key in bold on a light grey band, drawn by the
// header itself and read out as its name. Main thread only.
class ContactSectionHeaderView : public TableViewHeaderFooterView {
 public:
  static constexpr const char* kIdentifier = "ContactSectionHeaderView";

  ContactSectionHeaderView();
  void setKey(const std::string& key);
  const QString& key() const { return key_.text(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DrawnText key_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTSECTIONHEADERVIEW_H_
