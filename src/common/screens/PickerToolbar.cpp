/*
 * Lays out a cancel and a done button at the two ends of a bar and paints an image behind them.
 * The callbacks passed to the constructor become the tap actions of the buttons.
 */
#include "common/screens/PickerToolbar.h"

#include <QPainter>

#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {
namespace {

Button* barButton(const char* title, std::function<void()> action, QWidget* parent) {
  auto* button = new Button(parent);
  button->setTitle(title);
  button->setTitleColor(Qt::black);
  button->setTitleFont(systemFont(16));
  button->setContentEdgeInsets({0, 12, 0, 12});
  button->setTapAction(std::move(action));
  button->sizeToFit();
  return button;
}

}  // namespace

// The bar is the Qt parent of both buttons and so deletes them. The width of 375 is only a start;
// layoutSubviews() follows the real one.
PickerToolbar::PickerToolbar(std::function<void()> cancel, std::function<void()> done, QWidget* parent)
    : View(parent), cancel_(barButton("取消", std::move(cancel), this)), done_(barButton("完成", std::move(done), this)) {
  resize(375, static_cast<int>(kHeight));
}

void PickerToolbar::layoutSubviews() {
  cancel_->setGeometry(4, 0, cancel_->sizeHint().width(), height());
  const int w = done_->sizeHint().width();
  // Measured from the right edge: a 56-wide button in a 375-wide bar starts at 315.
  done_->setGeometry(width() - w - 4, 0, w, height());
}

void PickerToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Image::named("toolbar_bg").draw(painter, QRectF(rect()));
}

}  // namespace qkl
