#ifndef QKL_COMMON_SCREENS_IMAGEVIEWCONTROLLER_H_
#define QKL_COMMON_SCREENS_IMAGEVIEWCONTROLLER_H_

#include <functional>

#include "ui/Image.h"
#include "ui/ViewController.h"

namespace qkl {

class ImageView;

// Shows one image full screen and offers to delete it: "删除" asks again in an action sheet and
// then hands the image to `receiveBlock` and goes back.
// Main thread only.
class ImageViewController : public ViewController {
 public:
  void setImageResource(Image image) { imageResource_ = std::move(image); }
  const Image& imageResource() const { return imageResource_; }
  void setReceiveBlock(std::function<void(const Image&)> block) { receiveBlock_ = std::move(block); }

  void addNavigationRightBar();
  // The action sheet's "删除".
  void confirmDelete();
  ImageView* imageView() const { return imageView_; }

  void loadView() override;
  void viewDidLoad() override;

 private:
  Image imageResource_;
  std::function<void(const Image&)> receiveBlock_;
  ImageView* imageView_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_IMAGEVIEWCONTROLLER_H_
