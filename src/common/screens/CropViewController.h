#ifndef QKL_COMMON_SCREENS_CROPVIEWCONTROLLER_H_
#define QKL_COMMON_SCREENS_CROPVIEWCONTROLLER_H_

#include <functional>
#include <memory>

#include "common/CropGeometry.h"
#include "ui/Image.h"
#include "ui/ViewController.h"

namespace qkl {

class CropViewControllerDelegate;
class FreeCropView;
class ImageView;
class ScrollView;
class View;

// Crops an image to a fixed width-to-height ratio: the user pans and zooms the image behind a
// window across the middle of the screen; "选择" hands what lies under the window to
// `cropImage`, "取消" goes back. The geometry is fixed when the view loads.
//
// In free mode the user drags any rectangle over the whole photo and turns the photo in quarter
// turns ("旋转"); "选择" hands over the pixels under the rectangle, one a point, taken from the
// photo drawn at one pixel a point. The photo is read when the view loads.
//
// With a delegate, "选择" and "取消" are also reported to it (the first of them only) and
// "取消" leaves closing the screen to the delegate.
// Main thread only.
class CropViewController : public ViewController {
 public:
  void setEditImage(Image image) { editImage_ = std::move(image); }
  const Image& editImage() const { return editImage_; }
  void setWhRatio(double ratio) { whRatio_ = ratio; }
  double whRatio() const { return whRatio_; }
  // Receives the cropped image (fixed ratio: the window's size in points, at 2 pixels a point).
  // The block's owner closes the screen.
  void setCropImage(std::function<void(Image)> block) { cropImage_ = std::move(block); }
  // Set when the screen was pushed on the camera's picker: cancelling closes the picker.
  void setSourceIsCamera(bool camera) { sourceIsCamera_ = camera; }
  // Any rectangle and quarter turns in place of the fixed ratio. Set before the view loads.
  void setFreeCrop(bool free) { freeCrop_ = free; }
  bool freeCrop() const { return freeCrop_; }
  void setDelegate(std::weak_ptr<CropViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // Zoom between 1 and 10, about the window's centre.
  void setZoomScale(double zoom);
  double zoomScale() const { return zoom_; }

  void cancel();
  void done();
  // Free mode: a quarter turn clockwise. Nothing otherwise.
  void rotate();

  const CropGeometry& geometry() const { return geometry_; }
  ScrollView* scrollView() const { return scrollView_; }
  ImageView* imageView() const { return imageView_; }
  // Free mode's working area; nullptr otherwise.
  FreeCropView* freeCropView() const { return freeCropView_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void buildFixedCrop(double w, double h);
  void buildBottomBar(double w, double h);
  // The delegate, the first time an outcome is reported; nullptr after that or without one.
  std::shared_ptr<CropViewControllerDelegate> takeDelegate();

  Image editImage_;
  double whRatio_ = 1;
  bool sourceIsCamera_ = false;
  bool freeCrop_ = false;
  bool reported_ = false;
  std::weak_ptr<CropViewControllerDelegate> delegate_;
  std::function<void(Image)> cropImage_;
  CropGeometry geometry_;
  double zoom_ = 1;
  View* root_ = nullptr;
  ScrollView* scrollView_ = nullptr;
  ImageView* imageView_ = nullptr;
  FreeCropView* freeCropView_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_CROPVIEWCONTROLLER_H_
