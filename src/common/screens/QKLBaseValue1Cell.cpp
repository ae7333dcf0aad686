/*
 * Shares a row between a title and a grey value set against the right margin, with the value
 * measured first.
 */
#include "common/screens/QKLBaseValue1Cell.h"

#include <algorithm>

#include "ui/Fonts.h"

namespace qkl {

QKLBaseValue1Cell::QKLBaseValue1Cell(std::string reuseIdentifier, QWidget* parent) : QKLBaseCell(std::move(reuseIdentifier), parent) {
  title_ = new Label(contentView());
  detail_ = new Label(contentView());
  detail_->setTextColor(QColor(0x99, 0x99, 0x99));
  detail_->setTextFont(systemFont(14));
  title_->setTextFont(systemFont(16));
}

void QKLBaseValue1Cell::prepareForReuse() {
  QKLBaseCell::prepareForReuse();
  title_->setText(QString());
  detail_->setText(QString());
}

void QKLBaseValue1Cell::layoutSubviews() {
  QKLBaseCell::layoutSubviews();
  const double right = contentView()->width() - rightMargin();
  // The value is offered at most 60% of the width and the title takes what is left. With right at
  // 360 and a value 100 wide, the value starts at 260 and the title ends at 252.
  const int detailWidth = static_cast<int>(detail_->sizeThatFits(QSizeF(right * 0.6, height())).width());
  detail_->setGeometry(static_cast<int>(right - detailWidth), 0, detailWidth, height());
  title_->setGeometry(15, 0, std::max(0, static_cast<int>(right - detailWidth - 23)), height());
}

}  // namespace qkl
