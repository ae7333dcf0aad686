/*
 * Builds a tips bar whose button passes a tap through jumpTo() to the stored callback.
 */
#include "common/screens/QKLTopTipsView.h"

#include "ui/Fonts.h"

namespace qkl {

QKLTopTipsView::QKLTopTipsView(std::string reuseIdentifier, QWidget* parent)
    : TableViewHeaderFooterView(std::move(reuseIdentifier), parent) {
  setBackgroundColor(QColor(0xfd, 0xf6, 0xe3));
  tips_ = new Label(this);
  tips_->setTextFont(systemFont(13));
  tips_->setTextColor(QColor(0x66, 0x66, 0x66));
  stateBtn_ = new Button(this);
  stateBtn_->setCornerRadius(12);
  stateBtn_->setBackgroundColor(QColor(0x39, 0xb5, 0x4a));
  stateBtn_->setTapAction([this] { jumpTo(); });
  buttonTitleLabel_ = new Label(stateBtn_);
  buttonTitleLabel_->setTextFont(systemFont(12));
  buttonTitleLabel_->setTextColor(Qt::white);
  buttonTitleLabel_->setTextAlignment(Qt::AlignHCenter);
  // The title label covers the whole button, so it must let mouse events through or the button
  // would get no taps.
  buttonTitleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QKLTopTipsView::jumpTo() {
  if (jumpToBlock_) jumpToBlock_();
}

void QKLTopTipsView::layoutSubviews() {
  TableViewHeaderFooterView::layoutSubviews();
  stateBtn_->setGeometry(width() - 15 - 72, (height() - 24) / 2, 72, 24);
  buttonTitleLabel_->setGeometry(0, 0, 72, 24);
  // At a width of 375 the button starts at 288 and the text spans 15 to 280, which leaves 8 points
  // between them.
  tips_->setGeometry(15, 0, std::max(0, width() - 15 - 72 - 23), height());
}

}  // namespace qkl
