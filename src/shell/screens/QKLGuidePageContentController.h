#ifndef QKL_SHELL_SCREENS_QKLGUIDEPAGECONTENTCONTROLLER_H_
#define QKL_SHELL_SCREENS_QKLGUIDEPAGECONTENTCONTROLLER_H_

#include <functional>
#include <string>

#include "ui/ViewController.h"

namespace qkl {

class Button;
class ImageView;

// One guide page: a full-screen picture, and on the last page the enter button.
// Main thread only.
class QKLGuidePageContentController : public ViewController {
 public:
  static constexpr const char* kEnterTitle = "立即体验";

  QKLGuidePageContentController(int pageIndex, std::string imageName, bool showButton, std::function<void()> onEnter);

  int pageIndex() const { return pageIndex_; }
  bool showButton() const { return showButton_; }
  Button* inButton() const { return inButton_; }

  void loadView() override;
  void viewDidLayoutSubviews() override;
  // The enter button's action.
  void actionIn();

 private:
  int pageIndex_;
  std::string imageName_;
  bool showButton_;
  std::function<void()> onEnter_;
  ImageView* imageView_ = nullptr;
  Button* inButton_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_QKLGUIDEPAGECONTENTCONTROLLER_H_
