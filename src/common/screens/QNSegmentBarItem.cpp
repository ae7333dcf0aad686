/*
 * A bar item that centres its title and keeps a red dot at its corner, hidden until a caller shows
 * it through redDot().
 */
#include "common/screens/QNSegmentBarItem.h"

#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QNSegmentBarItem::QNSegmentBarItem(QWidget* parent)
    : CollectionViewCell("QNSegmentBarItem", parent),
      titleLabel_(new Label(contentView())),
      redDot_(new ImageView(Image::named("icon_redot"), contentView())) {
  titleLabel_->setTextAlignment(Qt::AlignCenter);
  titleLabel_->setTextColor(Qt::white);
  titleLabel_->setTextFont(systemFont(15));
  redDot_->hide();
}

void QNSegmentBarItem::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const QSizeF title = titleLabel_->sizeThatFits(QSizeF(width(), height()));
  // Both are placed from this unrounded frame: in an item of 100 by 44 a title of 40 by 20 lies at
  // (30, 12), which puts the dot at (72, 8).
  const QRectF titleRect((width() - title.width()) / 2, (height() - title.height()) / 2, title.width(), title.height());
  titleLabel_->setGeometry(titleRect.toAlignedRect());
  // Leading edge 2 points right of the title, bottom edge 4 points below the title's top.
  redDot_->setGeometry(QRectF(titleRect.right() + 2, titleRect.top() + 4 - 8, 8, 8).toAlignedRect());
}

}  // namespace qkl
