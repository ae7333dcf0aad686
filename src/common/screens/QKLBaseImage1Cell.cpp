/*
 * Lays out a title on the left and a 50-point image on the right, both placed from the same right
 * edge.
 */
#include "common/screens/QKLBaseImage1Cell.h"

#include <algorithm>

#include "ui/Fonts.h"

namespace qkl {

QKLBaseImage1Cell::QKLBaseImage1Cell(std::string reuseIdentifier, QWidget* parent) : QKLBaseCell(std::move(reuseIdentifier), parent) {
  icon_ = new ImageView(contentView());
  title_ = new Label(contentView());
  title_->setTextFont(systemFont(16));
  icon_->setContentMode(ContentMode::kScaleAspectFill);
}

void QKLBaseImage1Cell::prepareForReuse() {
  QKLBaseCell::prepareForReuse();
  title_->setText(QString());
}

void QKLBaseImage1Cell::layoutSubviews() {
  QKLBaseCell::layoutSubviews();
  // With a content width of 375 and a margin of 16, right is 359: the title is 179 wide and the
  // image starts at 309.
  const double right = contentView()->width() - rightMargin();
  title_->setGeometry(15, 0, static_cast<int>(right / 2), height());
  icon_->setGeometry(static_cast<int>(right - 50), (height() - 50) / 2, 50, 50);
}

}  // namespace qkl
