/*
 * Stacks an icon, a number and a caption over a button that fills the whole view, so the button
 * supplies both the outline and the tap handling.
 */
#include "common/screens/QKLC4BSegmentItemView.h"

#include "common/screens/UIImageSugar.h"
#include "ui/Fonts.h"

namespace qkl {

QKLC4BSegmentItemView::QKLC4BSegmentItemView(QWidget* parent) : View(parent) {
  button_ = new Button(this);
  icon_ = new ImageView(this);
  number_ = new Label(this);
  number_->setTextFont(boldSystemFont(18));
  number_->setTextAlignment(Qt::AlignHCenter);
  info_ = new Label(this);
  info_->setTextFont(systemFont(12));
  info_->setTextColor(QColor(0x99, 0x99, 0x99));
  info_->setTextAlignment(Qt::AlignHCenter);
  // These views are created after the button and so lie above it. Without this attribute they
  // would be the ones to receive clicks made on them.
  for (QWidget* view : std::initializer_list<QWidget*>{icon_, number_, info_}) view->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QKLC4BSegmentItemView::layoutSubviews() {
  button_->setGeometry(rect());
  const QRectF bounds(QPointF(), size());
  // The outlines are drawn for the button's size, so they follow each layout.
  button_->setBackgroundImage(borderRectImageWithRect(bounds, 5, QColor::fromRgbF(0.1942f, 0.6682f, 0.2265f)), ControlState::kSelected);
  button_->setBackgroundImage(dashRectImageWithRect(bounds, 5, QColor::fromRgbF(0.835f, 0.835f, 0.835f)), ControlState::kNormal);
  // The rows are fixed from the top: icon 8 to 32, number 34 to 58, caption 58 to 76.
  icon_->setGeometry((width() - 24) / 2, 8, 24, 24);
  number_->setGeometry(0, 34, width(), 24);
  info_->setGeometry(0, 58, width(), 18);
}

}  // namespace qkl
