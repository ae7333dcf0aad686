/*
 * Builds a page with a picture over its whole area and a button near its foot, whose click runs
 * the callback given at construction. The button is made for every page and merely hidden where it
 * is not wanted, so the layout can place it without a null check.
 */
#include "shell/screens/QKLGuidePageContentController.h"

#include <QWidget>

#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

namespace qkl {

QKLGuidePageContentController::QKLGuidePageContentController(int pageIndex, std::string imageName, bool showButton,
                                                             std::function<void()> onEnter)
    : pageIndex_(pageIndex), imageName_(std::move(imageName)), showButton_(showButton), onEnter_(std::move(onEnter)) {}

void QKLGuidePageContentController::loadView() {
  auto* view = new QWidget;
  view->setAutoFillBackground(true);
  imageView_ = new ImageView(Image::named(imageName_), view);
  imageView_->setContentMode(ContentMode::kScaleAspectFill);
  inButton_ = new Button(view);
  inButton_->setTitle(kEnterTitle);
  inButton_->setTitleColor(QColor(0x39, 0xb5, 0x4a));
  inButton_->setBorder(1, QColor(0x39, 0xb5, 0x4a));
  inButton_->setCornerRadius(20);
  inButton_->setBackgroundColor(Qt::white);
  inButton_->setVisible(showButton_);
  // The view is the connection's context, so the connection ends when the view is destroyed.
  QObject::connect(inButton_, &QAbstractButton::clicked, view, [this] { actionIn(); });
  setView(view);
}

void QKLGuidePageContentController::viewDidLayoutSubviews() {
  QRect bounds = view()->rect();
  imageView_->setGeometry(bounds);
  const int width = 160;
  const int height = 40;
  // In a view of 320 by 568 the button sits at x = 80, y = 468, its lower edge 60 above the foot.
  inButton_->setGeometry((bounds.width() - width) / 2, bounds.height() - 100, width, height);
}

void QKLGuidePageContentController::actionIn() {
  if (onEnter_) onEnter_();
}

}  // namespace qkl
