/*
 * Lays out a row with a picture, a title followed by a role badge, a detail line below, and a text
 * and icon at the right. Positions are recomputed from the current texts in layoutSubviews(),
 * while prepareForReuse() empties what the previous row filled in.
 */
#include "common/screens/QKLBaseImage2Cell.h"

#include <algorithm>

#include "ui/Fonts.h"

namespace qkl {

QKLBaseImage2Cell::QKLBaseImage2Cell(std::string reuseIdentifier, QWidget* parent) : QKLBaseCell(std::move(reuseIdentifier), parent) {
  icon_ = new ImageView(contentView());
  title_ = new Label(contentView());
  detail_ = new Label(contentView());
  role_ = new Label(contentView());
  roleBackground_ = new ImageView(contentView());
  rightTitle_ = new Label(contentView());
  rightIcon_ = new ImageView(contentView());
  detail_->setTextColor(QColor(0x99, 0x99, 0x99));
  detail_->setTextFont(systemFont(14));
  title_->setTextFont(systemFont(16));
  title_->setTextFont(boldSystemFont(17));
  role_->setTextFont(systemFont(11));
  role_->setTextColor(Qt::white);
  role_->setTextAlignment(Qt::AlignHCenter);
  roleBackground_->setImage(Image::named("role_background"));
  // Sibling widgets stack in creation order and the background was created after the label, so the
  // label has to be lifted above it.
  role_->raise();
  rightTitle_->setTextFont(systemFont(13));
  rightTitle_->setTextColor(QColor(0x99, 0x99, 0x99));
  icon_->setContentMode(ContentMode::kScaleAspectFill);
}

void QKLBaseImage2Cell::prepareForReuse() {
  QKLBaseCell::prepareForReuse();
  // Cancelled before the image is cleared, so a load begun for the previous row does not fill this
  // one.
  icon_->cancelImageLoad();
  icon_->setImage(Image());
  title_->setText(QString());
  detail_->setText(QString());
  role_->setText(QString());
  rightTitle_->setText(QString());
  rightIcon_->setImage(Image());
}

void QKLBaseImage2Cell::layoutSubviews() {
  QKLBaseCell::layoutSubviews();
  const int h = height();
  const double right = contentView()->width() - 16;
  icon_->setGeometry(15, (h - 60) / 2, 60, 60);
  // Measured first because the badge starts 6 points after the title. A title 80 wide and a role
  // text 30 wide put the badge at x 173, 40 wide.
  const int titleWidth = static_cast<int>(title_->sizeThatFits(QSizeF(right - 150, 24)).width());
  title_->setGeometry(87, h / 2 - 26, titleWidth, 24);
  const int roleWidth = static_cast<int>(role_->sizeThatFits(QSizeF(80, 18)).width()) + 10;
  roleBackground_->setGeometry(87 + titleWidth + 6, h / 2 - 23, roleWidth, 18);
  role_->setGeometry(roleBackground_->geometry());
  detail_->setGeometry(87, h / 2 + 4, static_cast<int>(right - 87 - 80), 20);
  rightIcon_->setGeometry(static_cast<int>(right - 20), (h - 20) / 2, 20, 20);
  const int rightWidth = static_cast<int>(rightTitle_->sizeThatFits(QSizeF(100, 20)).width());
  // Ends 6 points before the icon, which starts at right - 20.
  rightTitle_->setGeometry(static_cast<int>(right - 26 - rightWidth), (h - 20) / 2, rightWidth, 20);
}

}  // namespace qkl
