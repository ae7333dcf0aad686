#ifndef QKL_UI_GEOMETRY_H_
#define QKL_UI_GEOMETRY_H_

#include <QMarginsF>
#include <QRectF>

// Small value types of the screen layer. Geometry is in points: Qt's device-independent pixels,
// so a 375 x 667-point window is drawn at twice as many pixels on a 2x screen.

namespace qkl {

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;

  bool operator==(const EdgeInsets&) const = default;
  QRectF inset(const QRectF& rect) const {
    return rect.adjusted(left, top, -right, -bottom);
  }
};

// A row (or item) of a sectioned list.
struct IndexPath {
  int section = 0;
  int row = 0;

  auto operator<=>(const IndexPath&) const = default;
};

}  // namespace qkl

#endif  // QKL_UI_GEOMETRY_H_
