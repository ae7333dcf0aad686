#ifndef QKL_ACCOUNT_SCREENS_QKLSELECTUSERCELL_H_
#define QKL_ACCOUNT_SCREENS_QKLSELECTUSERCELL_H_

#include "ui/TableViewCell.h"

namespace qkl {

// A row of the account list: the account's name with a disclosure mark.
// Main thread only.
class QKLSelectUserCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLSelectUserCell";
  QKLSelectUserCell();
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLSELECTUSERCELL_H_
