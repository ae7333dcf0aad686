/*
 * Builds a group row from one label and a disclosure mark; the controller sets the text.
 */
#include "contacts/screens/ContactGroupCell.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"

namespace qkl {

ContactGroupCell::ContactGroupCell(std::string identifier) : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  groupNameLabel_ = new Label(contentView());
  groupNameLabel_->setTextFont(systemFont(15));
  groupNameLabel_->setTextColor(colorWithRGB(0x333333));
  setAccessoryType(TableViewCellAccessoryType::kDisclosureIndicator);
}

void ContactGroupCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // Leaves 15 on each side, so 320 gives a label of 290; the lower bound keeps the width from
  // going negative in a cell narrower than 30.
  groupNameLabel_->setGeometry(15, 0, std::max(0, contentView()->width() - 30), contentView()->height());
}

}  // namespace qkl
