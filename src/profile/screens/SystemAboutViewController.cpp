/*
 * Shows one bundled picture in a scroll view: loading builds the views, and each appearance sizes
 * the picture and the scrollable area from the current width.
 */
#include "profile/screens/SystemAboutViewController.h"

#include "ui/Image.h"

namespace qkl {

SystemAboutViewController::SystemAboutViewController(std::string appName) : appName_(std::move(appName)) {}

void SystemAboutViewController::loadView() {
  auto* scroll = new ScrollView;
  scroll->setBackgroundColor(QColor(0xff, 0xff, 0xff));
  aboutImageView_ = new ImageView(Image::named("system_about"), scroll->contentView());
  scrollView_ = scroll;
  setView(scroll);
}

void SystemAboutViewController::viewDidLoad() { setTitle("关于" + appName_); }

void SystemAboutViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  const double width = view()->width();
  // The content size and the picture share this size, so scrolling ends at the picture's lower
  // edge: width 640 gives height 1362.
  const QSizeF size(width, width * 681 / 320);
  if (scrollView_) scrollView_->setContentSize(size);
  if (aboutImageView_) {
    aboutImageView_->setGeometry(aboutImageView_->x(), aboutImageView_->y(), static_cast<int>(size.width()),
                                 static_cast<int>(size.height()));
  }
}

}  // namespace qkl
