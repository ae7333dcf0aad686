#ifndef QKL_ACCOUNT_SCREENS_QKLACCOUNTFIELDCELL_H_
#define QKL_ACCOUNT_SCREENS_QKLACCOUNTFIELDCELL_H_

#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace qkl {

// A plain row of the account screens: a title on the left and its value on the right.
// Main thread only.
class QKLAccountFieldCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLAccountFieldCell";
  QKLAccountFieldCell();

  Label* title() const { return title_; }
  Label* detail() const { return detail_; }

 private:
  QPointer<Label> title_;
  QPointer<Label> detail_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLACCOUNTFIELDCELL_H_
