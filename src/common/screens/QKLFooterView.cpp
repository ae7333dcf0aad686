/*
 * Builds a footer of three fixed-height rows, a green button, a grey text and a telephone button,
 * and routes a tap on the green button through clickAction() to the stored block.
 */
#include "common/screens/QKLFooterView.h"

#include "ui/Fonts.h"

namespace qkl {

QKLFooterView::QKLFooterView(QWidget* parent) : View(parent) {
  tips_ = new Label(this);
  tips_->setTextFont(systemFont(13));
  tips_->setTextColor(QColor(0x99, 0x99, 0x99));
  tips_->setTextAlignment(Qt::AlignHCenter);
  telBtn_ = new Button(this);
  telBtn_->setTitleFont(systemFont(14));
  telBtn_->setTitleColor(QColor::fromRgbF(0.259f, 0.451f, 0.604f));
  clickBtn_ = new Button(this);
  clickBtn_->setTitleFont(systemFont(16));
  clickBtn_->setTitleColor(Qt::white);
  clickBtn_->setBackgroundColor(QColor(0x39, 0xb5, 0x4a));
  clickBtn_->setCornerRadius(4);
  clickBtn_->setTapAction([this] { clickAction(); });
}

void QKLFooterView::clickAction() {
  if (clickBlock_) clickBlock_();
}

void QKLFooterView::layoutSubviews() {
  const bool all = !telBtn_->isHidden();
  // Each row leaves 15 points free at both sides; the button ends at 54, and the telephone row at
  // 108, inside the 114 points of heightOfViews(true).
  clickBtn_->setGeometry(15, 10, width() - 30, 44);
  tips_->setGeometry(15, 60, width() - 30, 20);
  telBtn_->setGeometry(15, 84, width() - 30, 24);
  telBtn_->setVisible(all);
}

}  // namespace qkl
