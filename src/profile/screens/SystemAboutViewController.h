#ifndef QKL_PROFILE_SCREENS_SYSTEMABOUTVIEWCONTROLLER_H_
#define QKL_PROFILE_SCREENS_SYSTEMABOUTVIEWCONTROLLER_H_

#include <QPointer>
#include <string>

#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "ui/ViewController.h"

namespace qkl {

// A local about page: one tall picture across the screen's width, at 320 : 681, scrolling
// vertically, under "关于<app name>".
// Main thread only.
class SystemAboutViewController : public ViewController {
 public:
  explicit SystemAboutViewController(std::string appName = {});

  ImageView* aboutImageView() const { return aboutImageView_; }
  ScrollView* scrollView() const { return scrollView_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  const std::string appName_;
  QPointer<ImageView> aboutImageView_;
  QPointer<ScrollView> scrollView_;
};

}  // namespace qkl

#endif  // QKL_PROFILE_SCREENS_SYSTEMABOUTVIEWCONTROLLER_H_
