/*
 * Creates only the allowed buttons and stacks them from the top; a button left nullptr takes no
 * room in the height or the layout, and its owner wires the taps.
 */
#include "contacts/screens/PersonalFooterView.h"

#include "common/screens/UIColorHexColors.h"
#include "common/screens/UIImageSugar.h"
#include "ui/Image.h"

namespace qkl {

PersonalFooterView::PersonalFooterView(bool haveChatFeature, bool haveCallFeature, QWidget* parent) : View(parent) {
  setBackgroundColor(Qt::transparent);
  if (haveChatFeature) {
    chatButton_ = new Button(this);
    chatButton_->setBackgroundImage(stretchableImageNamed("btn_bg"));
    chatButton_->setCornerRadius(2.5);
    chatButton_->setTitle("发消息");
    chatButton_->setTitleColor(Qt::white);
  }
  if (haveCallFeature) {
    callButton_ = new Button(this);
    callButton_->setBackgroundImage(pixelImage(colorWithRGB(0xFFFFFF)));
    callButton_->setCornerRadius(2.5);
    callButton_->setTitle("打电话");
    callButton_->setTitleColor(colorWithRGB(0x393939));
  }
  // Comes after the buttons are made, since preferredHeight counts them.
  resize(width(), preferredHeight());
}

// Two buttons give 140, one gives 81, none 22. The 59 must match the step in layoutSubviews.
int PersonalFooterView::preferredHeight() const {
  return 22 + 59 * ((chatButton_ ? 1 : 0) + (callButton_ ? 1 : 0));
}

void PersonalFooterView::layoutSubviews() {
  int y = 22;
  for (Button* button : {chatButton_, callButton_}) {
    if (!button) continue;
    button->setGeometry(15, y, std::max(0, width() - 30), 44);
    y += 59;
  }
}

}  // namespace qkl
