#include "contacts/screens/ContactSectionHeaderView.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"

namespace qkl {

ContactSectionHeaderView::ContactSectionHeaderView() : TableViewHeaderFooterView(kIdentifier) {
  setBackgroundColor(colorWithRGB(0xF7F7F7));
  keyLabel_ = new Label(this);
  keyLabel_->setTextFont(boldSystemFont(12));
  keyLabel_->setNumberOfLines(0);
}

void ContactSectionHeaderView::layoutSubviews() {
  TableViewHeaderFooterView::layoutSubviews();
  keyLabel_->setGeometry(15, 0, std::max(0, width() - 15), height());
}

}  // namespace qkl
