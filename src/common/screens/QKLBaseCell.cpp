/*
 * Gives rows their shared separator, white background and fixed height. The right margin is
 * computed from the selection style on each call, so layouts should ask for it again each time.
 */
#include "common/screens/QKLBaseCell.h"

namespace qkl {

QKLBaseCell::QKLBaseCell(std::string reuseIdentifier, QWidget* parent)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(reuseIdentifier), parent) {
  setSeparator(true, QColor::fromRgbF(0.8667f, 0.8667f, 0.8667f));
  setBackgroundColor(Qt::white);
}

double QKLBaseCell::rightMargin() const { return selectionStyle() == TableViewCellSelectionStyle::kDefault ? 0 : 16; }

QSizeF QKLBaseCell::sizeThatFits(const QSizeF& size) const { return QSizeF(size.width(), rowHeight()); }

}  // namespace qkl
