/*
 * Builds one button and keeps it inset by 15 at the left, right and top on each layout.
 */
#include "profile/screens/QKLLogoutFooterView.h"

#include "ui/Fonts.h"

namespace qkl {

QKLLogoutFooterView::QKLLogoutFooterView(QWidget* parent) : View(parent) {
  auto* button = new Button(this);
  button->setTitle("退出登录");
  button->setTitleColor(QColor(0xff, 0xff, 0xff));
  button->setTitleFont(systemFont(17));
  button->setBackgroundColor(QColor(0xf6, 0x51, 0x36));
  button->setCornerRadius(4);
  logoutButton_ = button;
}

void QKLLogoutFooterView::layoutSubviews() {
  // At width 320 the button is 290 wide; below 30 the width stays at zero.
  if (logoutButton_) logoutButton_->setGeometry(15, 15, std::max(0, width() - 30), 44);
}

}  // namespace qkl
