#ifndef QKL_COMMON_SCREENS_UICOLORHEXCOLORS_H_
#define QKL_COMMON_SCREENS_UICOLORHEXCOLORS_H_

#include <QColor>
#include <cstdint>

#include "ui/Image.h"

namespace qkl {

// The colour of a 0xRRGGBB value, opaque.
QColor colorWithRGB(uint32_t rgb);
// An opaque one-point image of `color` at the screen's scale, resizable with zero caps (a
// highlighted button background of any size).
Image pixelImage(const QColor& color, double scale = 2);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_UICOLORHEXCOLORS_H_
