#include "classinfo/screens/QKLCheckListHeaderView.h"

#include <QMouseEvent>

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {

QKLCheckListHeaderView::QKLCheckListHeaderView() {
  setBackgroundColor(Qt::white);
  icon_ = new ImageView(Image::named("choose"), this);
  checkedBtn_ = new Button(this);
  checkedBtn_->setAccessibleName("选择");
  checkedBtn_->setTapAction([this] { checkedAction(); });
  nameLabel_ = new Label(this);
  nameLabel_->setTextFont(systemFont(15));
  arrowIcon_ = new ImageView(Image::named("down"), this);
}

void QKLCheckListHeaderView::setCheckedStyle(unsigned style, Block checkedBlock, Block unflodBlock) {
  style_ = style;
  checkedBlock_ = std::move(checkedBlock);
  unflodBlock_ = std::move(unflodBlock);
  updateUI();
}

void QKLCheckListHeaderView::updateUI() {
  // The check button stays enabled in both styles: a disabled widget swallows the clicks on the
  // circle under it, and a screen reader could not press it. On the list header its tap does
  // what a tap anywhere else on the header does.
  arrowIcon_->setVisible(style_ == 1);
}

void QKLCheckListHeaderView::setChecked(bool checked) {
  isChecked_ = checked;
  icon_->setImage(Image::named(checked ? "choosed" : "choose"));
  setAccessibleDescription(checked ? "已选" : "未选");
}

void QKLCheckListHeaderView::setUnfold(bool unfold) {
  isUnfold_ = unfold;
  arrowIcon_->setImage(Image::named(unfold ? "up" : "down"));
  nameLabel_->setTextColor(unfold ? colorWithRGB(0x39B54A) : QColor(Qt::black));
}

void QKLCheckListHeaderView::checkedAction() {
  setChecked(!isChecked_);
  if (checkedBlock_) checkedBlock_(isChecked_, index_);
}

void QKLCheckListHeaderView::fullAction() {
  if (style_ == 1) {
    setUnfold(!isUnfold_);
    if (unflodBlock_) unflodBlock_(isUnfold_, index_);
  } else if (style_ == 0) {
    checkedAction();
  }
}

void QKLCheckListHeaderView::mouseReleaseEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint())) fullAction();
}

void QKLCheckListHeaderView::layoutSubviews() {
  icon_->setGeometry(15, (height() - 22) / 2, 22, 22);
  checkedBtn_->setGeometry(0, 0, 52, height());
  nameLabel_->setGeometry(47, 0, std::max(0, width() - 90), height());
  arrowIcon_->setGeometry(width() - 30, (height() - 8) / 2, 12, 8);
}

}  // namespace qkl
