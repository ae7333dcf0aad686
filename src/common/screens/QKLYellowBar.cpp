/*
 * A notice bar whose button passes its tap through checkAction() to the stored callback; without
 * one a tap does nothing.
 */
#include "common/screens/QKLYellowBar.h"

#include "ui/Fonts.h"

namespace qkl {

QKLYellowBar::QKLYellowBar(std::string reuseIdentifier, QWidget* parent)
    : TableViewHeaderFooterView(std::move(reuseIdentifier), parent) {
  setBackgroundColor(QColor(0xff, 0xf3, 0xc4));
  tipsBtn_ = new Button(this);
  tipsBtn_->setTitleFont(systemFont(13));
  tipsBtn_->setTitleColor(QColor(0xb2, 0x6b, 0x00));
  tipsBtn_->setTapAction([this] { checkAction(); });
}

void QKLYellowBar::checkAction() {
  if (checkToBlock_) checkToBlock_();
}

void QKLYellowBar::layoutSubviews() {
  TableViewHeaderFooterView::layoutSubviews();
  // Fills the bar, so a tap beside the text counts too.
  tipsBtn_->setGeometry(0, 0, width(), height());
}

}  // namespace qkl
