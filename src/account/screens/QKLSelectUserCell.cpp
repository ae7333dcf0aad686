/*
 * Sets only the disclosure mark; QKLSelectUserController writes the name into textLabel.
 */
#include "account/screens/QKLSelectUserCell.h"

namespace qkl {

QKLSelectUserCell::QKLSelectUserCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  setAccessoryType(TableViewCellAccessoryType::kDisclosureIndicator);
}

}  // namespace qkl
