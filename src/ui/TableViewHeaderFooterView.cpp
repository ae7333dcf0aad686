/*
 * Shows a section's title in a label that is made on first request, follows the view's size and is
 * emptied before reuse.
 */
#include "ui/TableViewHeaderFooterView.h"

#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier, QWidget* parent)
    : View(parent), reuseIdentifier_(std::move(reuseIdentifier)) {}

Label* TableViewHeaderFooterView::textLabel() {
  if (!textLabel_) {
    textLabel_ = new Label(this);
    textLabel_->setTextFont(systemFont(13));
    textLabel_->setTextColor(QColor(0x6d, 0x6d, 0x72));
    textLabel_->show();
    // Gives the new label its frame now, without waiting for a resize.
    layoutSubviews();
  }
  return textLabel_;
}

void TableViewHeaderFooterView::prepareForReuse() {
  if (textLabel_) textLabel_->setText(QString());
}

void TableViewHeaderFooterView::layoutSubviews() {
  // A 320 wide view gives 290; below 30 the width stays 0.
  if (textLabel_) textLabel_->setGeometry(15, 0, std::max(0, width() - 30), height());
}

}  // namespace qkl
