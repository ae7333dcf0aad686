#ifndef QKL_COMMON_SCREENS_UIIMAGESUGAR_H_
#define QKL_COMMON_SCREENS_UIIMAGESUGAR_H_

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <string>

#include "ui/Geometry.h"
#include "ui/Image.h"

// Images drawn from colours and shapes, and the view snapshots: the segment items, the credit
// ranking and the receiver list use them; the photo browser opens and closes on a snapshot.
// Every image is transparent where nothing is drawn. `scale` is pixels per point (the screen's
// for the rectangle images, 1 for the others).
// Main thread only.

class QWidget;

namespace qkl {

// The named image used as a mask, filled with `color` where it is opaque.
Image imageWithMask(const std::string& maskName, const QColor& color);
// `size` filled with `color`, leaving `padding` transparent.
Image imageWithSize(const QSizeF& size, const QColor& color, EdgeInsets padding = {});
// `size` filled with `color` and outlined with a 0.5-point `borderColor` line.
Image imageWithSize(const QSizeF& size, const QColor& color, EdgeInsets borderInsets, const QColor& borderColor);
// A copy whose middle stretches, the caps being half its width and height.
Image centerResize(const Image& image);
// The named image stretched from its middle: the left and top caps are half its size in whole
// points, the right and bottom ones leave one point between them to stretch; null for no name.
Image stretchableImageNamed(const std::optional<std::string>& name);
// A rounded rectangle outline of `rect`'s size, 1 point wide, dashed 6 on 3 off when `dash`.
Image imageWithRect(const QRectF& rect, double corner, const QColor& strokeColor, bool dash, double scale = 2);
Image dashRectImageWithRect(const QRectF& rect, double corner, const QColor& strokeColor, double scale = 2);
Image borderRectImageWithRect(const QRectF& rect, double corner, const QColor& strokeColor, double scale = 2);
// A fully transparent image of `rect`'s size.
Image clearImageWithRect(const QRectF& rect, double scale = 2);

// What `view` shows, at its pixel density.
Image capture(QWidget* view);
// The snapshot blurred (radius 20) under a white veil of alpha 0.9 with stronger colours.
Image imageByApplyingLightEffect(QWidget* view);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_UIIMAGESUGAR_H_
