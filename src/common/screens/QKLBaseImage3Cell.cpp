/*
 * Keeps a fixed 60-point picture at the left of a row and gives the rest of the width to one line
 * of text.
 */
#include "common/screens/QKLBaseImage3Cell.h"

#include <algorithm>

#include "ui/Fonts.h"

namespace qkl {

QKLBaseImage3Cell::QKLBaseImage3Cell(std::string reuseIdentifier, QWidget* parent) : QKLBaseCell(std::move(reuseIdentifier), parent) {
  icon_ = new ImageView(contentView());
  title_ = new Label(contentView());
  title_->setTextFont(systemFont(16));
  icon_->setContentMode(ContentMode::kScaleAspectFill);
}

void QKLBaseImage3Cell::prepareForReuse() {
  QKLBaseCell::prepareForReuse();
  title_->setText(QString());
  icon_->cancelImageLoad();
  icon_->setImage(Image());
}

void QKLBaseImage3Cell::layoutSubviews() {
  QKLBaseCell::layoutSubviews();
  icon_->setGeometry(15, (height() - 60) / 2, 60, 60);
  // 87 is the inset of 15, the picture's 60 and a gap of 12. A content width of 375 leaves 272,
  // and one under 103 gives 0, not a negative width.
  title_->setGeometry(87, 0, std::max(0, contentView()->width() - 87 - 16), height());
}

}  // namespace qkl
