/*
 * Gives a table row a centred text and its own thin line instead of the built-in separator;
 * setIsChecked() recolours the text, and the constructor calls it once to apply the unchecked
 * colour.
 */
#include "common/screens/QKLSelectedCell.h"

#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

QKLSelectedCell::QKLSelectedCell(QWidget* parent)
    : TableViewCell(TableViewCellStyle::kDefault, kReuseIdentifier, parent), separator_(new View(this)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  setSeparator(false, Qt::transparent);
  textLabel()->setTextFont(systemFont(15));
  textLabel()->setTextAlignment(Qt::AlignCenter);
  separator_->setBackgroundColor(QColor::fromRgbF(0.973, 0.969, 0.973));
  setIsChecked(false);
}

void QKLSelectedCell::setIsChecked(bool checked) {
  isChecked_ = checked;
  textLabel()->setTextColor(checked ? QColor("#39B54A") : QColor::fromRgbF(0.357, 0.357, 0.357));
}

void QKLSelectedCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  textLabel()->setGeometry(0, 0, width(), height());
  // At height 44 the half-point strip from 43.5 rounds out to the whole unit at 43. The line is
  // raised because the text label covers the entire cell.
  separator_->setGeometry(QRectF(0, height() - 0.5, width(), 0.5).toAlignedRect());
  separator_->setFixedHeight(1);
  separator_->raise();
}

}  // namespace qkl
