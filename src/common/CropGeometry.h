#ifndef QKL_COMMON_CROPGEOMETRY_H_
#define QKL_COMMON_CROPGEOMETRY_H_

#include <optional>

#include "foundation/Bytes.h"
#include "platform/JpegScaler.h"

namespace qkl {

// The geometry of the crop screen: a window of a fixed width-to-height ratio across the middle
// of the view, the image scaled to cover it, and the masks above and below; and the crop itself,
// which takes what lies under the window out of the photo's pixels. A value; thread-safe.
struct CropGeometry {
  struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
  };

  double viewWidth = 0;
  double viewHeight = 0;
  double cropHeight = 0;   // viewWidth / whRatio
  double scale = 1;        // image points per photo pixel at zoom 1
  double maskHeight = 0;   // each mask: (viewHeight - cropHeight) / 2
  double imageWidth = 0;   // the image view at zoom 1
  double imageHeight = 0;
  double insetTop = 0;     // the scroll view's content inset
  double insetBottom = 0;

  // REQUIRES: every argument is positive.
  static CropGeometry make(double viewWidth, double viewHeight, double whRatio, double photoWidth,
                           double photoHeight);

  Rect window() const { return {0, maskHeight, viewWidth, cropHeight}; }

  // The image view's frame in the window's coordinates for a scroll offset and zoom (the image
  // view's frame in the scroll view's content is (0, 0, imageWidth * zoom, imageHeight * zoom)).
  Rect imageFrameInWindow(double offsetX, double offsetY, double zoom) const;
};

// What the crop screen's "选择" makes: `photo` drawn into `frame` (the image view's frame in
// window coordinates, in points) on an opaque black window of `windowWidth` x `windowHeight`
// points at `pixelsPerPoint`. Parts of the window the photo does not cover stay black. An empty
// photo gives a black window.
RgbImage cropPhoto(const RgbImage& photo, CropGeometry::Rect frame, double windowWidth, double windowHeight,
                   double pixelsPerPoint);

// `image` scaled down to fit `maxWidth` x `maxHeight` pixels and encoded as JPEG at `quality`
// (0 to 1); none (with `*error`) when the encoder fails or the image is empty.
std::optional<Bytes> encodeCroppedPhoto(const RgbImage& image, int maxWidth, int maxHeight, double quality,
                                        Error* error = nullptr);

}  // namespace qkl

#endif  // QKL_COMMON_CROPGEOMETRY_H_
