#ifndef QKL_COMMON_SCREENS_CROPVIEWCONTROLLERDELEGATE_H_
#define QKL_COMMON_SCREENS_CROPVIEWCONTROLLERDELEGATE_H_

#include <QRect>

#include "ui/Image.h"

namespace qkl {

class CropViewController;

// Hears how a crop screen ended: with a cropped image or cancelled; at most one of the two, once
// per screen. The delegate closes the screen.
// Main thread only.
class CropViewControllerDelegate {
 public:
  virtual ~CropViewControllerDelegate() = default;

  // `cropRect` is in the pixels of the photo as turned; `angle` the clockwise turn in degrees.
  virtual void cropViewControllerDidCropToImage(CropViewController& crop, const Image& image, QRect cropRect,
                                                int angle) = 0;
  virtual void cropViewControllerDidCancel(CropViewController& crop) = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_CROPVIEWCONTROLLERDELEGATE_H_
