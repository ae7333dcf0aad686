/*
 * Builds and lays out the three custom rows of the notice composer. Each constructor creates its
 * views once as children of the content view, and layoutSubviews() places them again from the
 * current width and height, calling the base class first so that the content view has its size.
 * Widths left over after the margins are held at zero or more, so a very narrow row never gives a
 * view a negative width.
 */
#include "notices/screens/QKLSendNotificationCells.h"

#include <algorithm>
#include <cmath>

#include "common/screens/AddImageView.h"
#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Switch.h"
#include "ui/TextView.h"
#include "ui/View.h"

namespace qkl {

QKLReciverTableViewCell::QKLReciverTableViewCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  contentLabel_ = new Label(contentView());
  contentLabel_->setTextFont(systemFont(15));
  rightIcon_ = new ImageView(Image::named("icon_right"), contentView());
}

void QKLReciverTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  contentLabel_->setGeometry(15, 0, std::max(0, w - 45), h);
  rightIcon_->setGeometry(w - 25, (h - 14) / 2, 8, 14);
}

// For a width of 375, (375 - 12 - 20) * 0.25 is 85.75, which rounds up to 86 and gives a strip of
// 106.
double TextTableViewCell::stripHeight(double screenWidth) {
  return std::ceil(static_cast<float>((screenWidth - 12 - 20) * 0.25)) + 20;
}

TextTableViewCell::TextTableViewCell(double screenWidth)
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier), stripHeight_(stripHeight(screenWidth)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  textView_ = new TextView(contentView());
  textView_->setAccessibleName(QStringLiteral("内容"));
  addImageView_ = new AddImageView(contentView());
}

void TextTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  // The strip keeps its height at the bottom and the text takes the rest. In a row 221 high with a
  // strip of 106, the text view is 221 - 106 - 12 = 103 high from y 8, and the strip starts at y
  // 115.
  const int strip = static_cast<int>(stripHeight_);
  textView_->setGeometry(10, 8, std::max(0, w - 20), std::max(0, h - strip - 12));
  addImageView_->setGeometry(6, h - strip, std::max(0, w - 12), strip);
}

QKLSwitchTableViewCell::QKLSwitchTableViewCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  contentLabel_ = new Label(contentView());
  contentLabel_->setTextFont(systemFont(15));
  contentLabel_->setTextColor(colorWithRGB(0x333333));
  switchBtn_ = new Switch(contentView());
  topLine_ = new View(contentView());
  topLine_->setBackgroundColor(colorWithRGB(0xdddddd));
}

void QKLSwitchTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  topLine_->setGeometry(0, 0, w, 1);  // a hairline
  contentLabel_->setGeometry(15, 0, std::max(0, w - 90), h);
  switchBtn_->setGeometry(w - 66, (h - 31) / 2, 51, 31);
  // Taken at layout time because the label has no text yet when the constructor runs.
  switchBtn_->setAccessibleName(contentLabel_->text());
}

}  // namespace qkl
