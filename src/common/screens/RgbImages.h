#ifndef QKL_COMMON_SCREENS_RGBIMAGES_H_
#define QKL_COMMON_SCREENS_RGBIMAGES_H_

#include <QImage>

#include "platform/JpegScaler.h"

namespace qkl {

// The packed 8-bit RGB pixels the JPEG coder takes, from a Qt image of any format.
RgbImage rgbImageOf(const QImage& image);

// A Qt image of `image`'s pixels.
QImage qImageOf(const RgbImage& image);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_RGBIMAGES_H_
