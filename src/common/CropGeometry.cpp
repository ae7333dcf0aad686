#include "common/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace qkl {

CropGeometry CropGeometry::make(double viewWidth, double viewHeight, double whRatio, double photoWidth,
                                double photoHeight) {
  CropGeometry g;
  g.viewWidth = viewWidth;
  g.viewHeight = viewHeight;
  g.cropHeight = viewWidth / whRatio;
  g.scale = std::max(viewWidth / photoWidth, g.cropHeight / photoHeight);
  g.imageWidth = photoWidth * g.scale;
  g.imageHeight = photoHeight * g.scale;
  g.maskHeight = (viewHeight - g.cropHeight) / 2;
  // The 20 points are the status bar's, which stays over the top of the screen.
  g.insetTop = g.maskHeight - 20;
  g.insetBottom = g.maskHeight;
  return g;
}

CropGeometry::Rect CropGeometry::imageFrameInWindow(double offsetX, double offsetY, double zoom) const {
  // Content point (x, y) is at view point (x - offsetX, y - offsetY); the window starts at
  // view y = maskHeight.
  return {-offsetX, -offsetY - maskHeight, imageWidth * zoom, imageHeight * zoom};
}

RgbImage cropPhoto(const RgbImage& photo, CropGeometry::Rect frame, double windowWidth, double windowHeight,
                   double pixelsPerPoint) {
  RgbImage out;
  out.width = std::max(1, static_cast<int>(std::lround(windowWidth * pixelsPerPoint)));
  out.height = std::max(1, static_cast<int>(std::lround(windowHeight * pixelsPerPoint)));
  out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3, 0);
  if (photo.empty() || frame.width <= 0 || frame.height <= 0) return out;
  if (photo.pixels.size() < static_cast<size_t>(photo.width) * static_cast<size_t>(photo.height) * 3) return out;

  // Each output pixel takes the average of the photo pixels under it, so a photo larger than the
  // window does not alias.
  const double sx = photo.width / (frame.width * pixelsPerPoint);
  const double sy = photo.height / (frame.height * pixelsPerPoint);
  const double left = frame.x * pixelsPerPoint;
  const double top = frame.y * pixelsPerPoint;
  for (int y = 0; y < out.height; ++y) {
    const double y0 = (y - top) * sy;
    const double y1 = (y + 1 - top) * sy;
    if (y1 <= 0 || y0 >= photo.height) continue;
    const int py0 = std::clamp(static_cast<int>(std::floor(y0)), 0, photo.height - 1);
    const int py1 = std::clamp(static_cast<int>(std::ceil(y1)), py0 + 1, photo.height);
    for (int x = 0; x < out.width; ++x) {
      const double x0 = (x - left) * sx;
      const double x1 = (x + 1 - left) * sx;
      if (x1 <= 0 || x0 >= photo.width) continue;
      const int px0 = std::clamp(static_cast<int>(std::floor(x0)), 0, photo.width - 1);
      const int px1 = std::clamp(static_cast<int>(std::ceil(x1)), px0 + 1, photo.width);
      unsigned long sum[3] = {0, 0, 0};
      for (int py = py0; py < py1; ++py) {
        const uint8_t* row = photo.pixels.data() + (static_cast<size_t>(py) * photo.width + px0) * 3;
        for (int px = px0; px < px1; ++px, row += 3) {
          sum[0] += row[0];
          sum[1] += row[1];
          sum[2] += row[2];
        }
      }
      const unsigned long n = static_cast<unsigned long>(py1 - py0) * static_cast<unsigned long>(px1 - px0);
      uint8_t* dst = out.pixels.data() + (static_cast<size_t>(y) * out.width + x) * 3;
      for (int i = 0; i < 3; ++i) dst[i] = static_cast<uint8_t>(sum[i] / n);
    }
  }
  return out;
}

std::optional<Bytes> encodeCroppedPhoto(const RgbImage& image, int maxWidth, int maxHeight, double quality,
                                        Error* error) {
  if (image.empty()) {
    if (error) *error = Error{kAppErrorDomain, -1, "empty image", {}};
    return std::nullopt;
  }
  return JpegScaler::encode(JpegScaler::scaleToFit(image, maxWidth, maxHeight), quality, error);
}

}  // namespace qkl
