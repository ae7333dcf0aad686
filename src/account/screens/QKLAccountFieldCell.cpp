/*
 * Lays out one table row, with a 16-point title at the left and a grey 15-point value pushed to
 * the right edge by a stretch; callers fill both labels through the accessors.
 */
#include "account/screens/QKLAccountFieldCell.h"

#include <QHBoxLayout>

#include "ui/Fonts.h"

namespace qkl {

QKLAccountFieldCell::QKLAccountFieldCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  auto* row = new QHBoxLayout(contentView());
  row->setContentsMargins(15, 0, 15, 0);
  title_ = new Label(contentView());
  title_->setTextFont(systemFont(16));
  detail_ = new Label(contentView());
  detail_->setTextFont(systemFont(15));
  detail_->setTextColor(QColor(0x99, 0x99, 0x99));
  row->addWidget(title_);
  row->addStretch();
  row->addWidget(detail_);
}

}  // namespace qkl
