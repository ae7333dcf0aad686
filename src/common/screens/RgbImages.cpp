/*
 * Copies pixels between Qt images and packed RGB buffers row by row, because a QImage pads its
 * rows to 4 bytes and the buffer has no gaps.
 */
#include "common/screens/RgbImages.h"

#include <algorithm>

namespace qkl {

RgbImage rgbImageOf(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  RgbImage out;
  out.width = rgb.width();
  out.height = rgb.height();
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
  for (int y = 0; y < out.height; ++y) {
    // A row of 5 pixels takes 15 bytes here but 16 in the QImage.
    std::copy_n(rgb.constScanLine(y), out.width * 3, out.pixels.data() + static_cast<size_t>(y) * out.width * 3);
  }
  return out;
}

// `pixels` must hold at least width * height * 3 bytes.
QImage qImageOf(const RgbImage& image) {
  QImage out(image.width, image.height, QImage::Format_RGB888);
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(image.pixels.data() + static_cast<size_t>(y) * image.width * 3, image.width * 3, out.scanLine(y));
  }
  return out;
}

}  // namespace qkl
