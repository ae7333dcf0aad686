#include "homework/screens/QKLTeacherInfoCommentCell.h"

#include <cmath>

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLTeacherInfoCommentCell::QKLTeacherInfoCommentCell()
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier),
      avatar_(new ImageView(contentView())),
      name_(new Label(contentView())),
      mark_(new Label(contentView())),
      comment_(new Label(contentView())),
      date_(new Label(contentView())) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  avatar_->setCornerRadius(18);
  name_->setTextFont(systemFont(14));
  name_->setTextColor(colorWithRGB(0x333333));
  mark_->setTextFont(systemFont(12));
  mark_->setTextColor(colorWithRGB(0x999999));
  comment_->setTextFont(systemFont(14));
  comment_->setTextColor(colorWithRGB(0x333333));
  comment_->setNumberOfLines(0);
  date_->setTextFont(systemFont(12));
  date_->setTextColor(colorWithRGB(0x999999));
}

double QKLTeacherInfoCommentCell::heightForWidth(double width) const {
  return 12 + 20 + 4 + std::ceil(comment_->sizeThatFits(QSizeF(width - 75, 100000)).height()) + 4 + 18 + 12;
}

QSizeF QKLTeacherInfoCommentCell::sizeThatFits(const QSizeF& size) const { return QSizeF(size.width(), heightForWidth(size.width())); }

void QKLTeacherInfoCommentCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int textWidth = qMax(0, width() - 75);
  avatar_->setGeometry(15, 12, 36, 36);
  name_->setGeometry(60, 12, textWidth / 2, 20);
  mark_->setGeometry(60 + textWidth / 2, 12, textWidth / 2, 20);
  const int commentHeight = qMax(0, height() - 12 - 24 - 22 - 12);
  comment_->setGeometry(60, 36, textWidth, commentHeight);
  date_->setGeometry(60, 36 + commentHeight + 4, textWidth, 18);
}

}  // namespace qkl
