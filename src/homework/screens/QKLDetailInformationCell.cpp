/*
 * Stacks a one-line heading with a bar beside it over a text of any number of lines, using fixed
 * offsets. The row height and the layout are worked out separately from the same numbers, so a
 * change to one needs the same change in the other.
 */
#include "homework/screens/QKLDetailInformationCell.h"

#include <cmath>

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLDetailInformationCell::QKLDetailInformationCell()
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier),
      content_(new Label(contentView())),
      title_(new Label(contentView())),
      verticalBar_(new ImageView(pixelImage(colorWithRGB(0x39b54a)), contentView())) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  title_->setTextFont(boldSystemFont(15));
  title_->setTextColor(colorWithRGB(0x333333));
  content_->setTextFont(systemFont(14));
  content_->setTextColor(colorWithRGB(0x666666));
  content_->setNumberOfLines(0);
}

double QKLDetailInformationCell::heightForWidth(double width) const {
  // The text is measured 30 narrower than the row, its two margins of 15. A text 50.2 high gives
  // 12 + 20 + 8 + 51 + 12 = 103.
  return 12 + 20 + 8 + std::ceil(content_->sizeThatFits(QSizeF(width - 30, 100000)).height()) + 12;
}

QSizeF QKLDetailInformationCell::sizeThatFits(const QSizeF& size) const { return QSizeF(size.width(), heightForWidth(size.width())); }

void QKLDetailInformationCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  verticalBar_->setGeometry(15, 14, 3, 16);
  title_->setGeometry(24, 12, width() - 39, 20);
  // The 52 is the 40 above the text and the 12 below it; a row lower than that gives the text
  // height 0, not a negative one.
  content_->setGeometry(15, 40, width() - 30, qMax(0, height() - 52));
}

}  // namespace qkl
