/*
 * Keeps one grey label at a fixed corner and, on each layout, sizes it to its text within the
 * width less 30, rounding up so no fraction is cut off.
 */
#include "common/screens/QKLSectionHeaderView.h"

#include <cmath>

#include "ui/Fonts.h"

namespace qkl {

QKLSectionHeaderView::QKLSectionHeaderView(QWidget* parent) : View(parent) {
  title_ = new Label(this);
  title_->setTextFont(systemFont(12));
  title_->setTextColor(QColor::fromRgbF(0.53f, 0.53f, 0.53f));
}

void QKLSectionHeaderView::layoutSubviews() {
  const QSizeF size = title_->sizeThatFits(QSizeF(width() - 30, height()));
  title_->setGeometry(15, 13, static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

}  // namespace qkl
