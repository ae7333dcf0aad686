/*
 * Lays out a reusable row in code: the constructor makes a title and an icon, and each layout pass
 * places both from the content view's right edge.
 */
#include "profile/screens/QKLIcon2Value1Cell.h"

#include <algorithm>

#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {

QKLIcon2Value1Cell::QKLIcon2Value1Cell(std::string reuseIdentifier, QWidget* parent)
    : QKLBaseCell(std::move(reuseIdentifier), parent) {
  title_ = new Label(contentView());
  title_->setTextFont(systemFont(16));
  icon_ = new ImageView(contentView());
}

void QKLIcon2Value1Cell::prepareForReuse() {
  QKLBaseCell::prepareForReuse();
  if (title_) title_->setText(QString());
  if (icon_) icon_->setImage(Image());
}

void QKLIcon2Value1Cell::layoutSubviews() {
  QKLBaseCell::layoutSubviews();
  const int right = static_cast<int>(contentView()->width() - rightMargin());
  // With right at 300 the icon spans 272 to 292 and the title 15 to 265, leaving 7 between them.
  if (icon_) icon_->setGeometry(right - 28, (height() - 20) / 2, 20, 20);
  if (title_) title_->setGeometry(15, 0, std::max(0, right - 50), height());
}

}  // namespace qkl
