/*
 * Unpacks a colour by shifting and masking, so bits above the low 24 are dropped, and paints one
 * colour into a stretchable square.
 */
#include "common/screens/UIColorHexColors.h"

#include <QImage>
#include <cmath>

namespace qkl {

QColor colorWithRGB(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

Image pixelImage(const QColor& color, double scale) {
  const int side = std::max(1, static_cast<int>(std::lround(scale)));
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(color);
  return Image::fromImage(image, side).resizableImage(EdgeInsets{});
}

}  // namespace qkl
