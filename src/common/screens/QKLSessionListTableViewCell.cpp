#include "common/screens/QKLSessionListTableViewCell.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLSessionListTableViewCell::QKLSessionListTableViewCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  iconImageView_ = new ImageView(contentView());
  iconImageView_->setContentMode(ContentMode::kScaleAspectFill);
  iconImageView_->setCornerRadius(4);
  titleLabel_ = new Label(contentView());
  titleLabel_->setTextFont(systemFont(16));
  titleLabel_->setTextColor(colorWithRGB(0x333333));
  detailLabel_ = new Label(contentView());
  detailLabel_->setTextFont(systemFont(13));
  detailLabel_->setTextColor(colorWithRGB(0x999999));
  dateLabel_ = new Label(contentView());
  dateLabel_->setTextFont(systemFont(12));
  dateLabel_->setTextColor(colorWithRGB(0x999999));
  dateLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void QKLSessionListTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  iconImageView_->cancelImageLoad();
  iconImageView_->setImage(Image());
  titleLabel_->setText(QString());
  detailLabel_->setText(QString());
  dateLabel_->setText(QString());
}

void QKLSessionListTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  constexpr int kIcon = 46;
  const int left = 12 + kIcon + 10;
  iconImageView_->setGeometry(12, (h - kIcon) / 2, kIcon, kIcon);
  const int top = (h - 44) / 2;
  dateLabel_->setGeometry(w - 12 - 80, top, 80, 22);
  titleLabel_->setGeometry(left, top, std::max(0, w - left - 12 - 80 - 6), 22);
  detailLabel_->setGeometry(left, top + 24, std::max(0, w - left - 12), 20);
}

}  // namespace qkl
