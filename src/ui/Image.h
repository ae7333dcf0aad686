#ifndef QKL_UI_IMAGE_H_
#define QKL_UI_IMAGE_H_

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <string>

#include "ui/Geometry.h"

class QPainter;

namespace qkl {

// A picture: one of our own drawings looked up by image name, or decoded pixels. Drawings are
// vector (SVG) and are drawn sharp at any scale; decoded pixels are drawn scaled.
// An immutable value; copies share the picture. Use on the main thread.
class Image {
 public:
  // The null image (draws nothing).
  Image() = default;

  // The drawing called `name` ("icon_right", "btn_bg"): resources/images/<name>.svg (or .png),
  // compiled into the program. Null when there is none (not an error: callers show nothing).
  static Image named(const std::string& name);

  // Pixels of a decoded picture whose size in points is its pixel size divided by `scale`.
  static Image fromImage(QImage image, double scale = 1);

  // A drawing from SVG bytes (null when they do not parse).
  static Image fromSvg(const QByteArray& svg);

  bool isNull() const { return !impl_; }
  // Size in points.
  QSizeF size() const;

  // A copy drawn in nine parts: the corners outside `capInsets` (points) keep their size, the
  // edges and the middle stretch (a button background that fits any size).
  Image resizableImage(EdgeInsets capInsets) const;
  EdgeInsets capInsets() const { return caps_; }

  // Draws the whole picture into `rect` (points of `painter`), at the painter's pixel density.
  void draw(QPainter& painter, const QRectF& rect) const;

  // The picture rendered at `size` points and `scale` pixels per point.
  QImage toImage(QSizeF size, double scale = 1) const;

  // Identity: images made by one call compare equal; named images are cached, so two named()
  // calls with the same name give equal images.
  bool operator==(const Image& other) const { return impl_ == other.impl_ && caps_ == other.caps_; }

 private:
  struct Impl;
  explicit Image(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  void drawWhole(QPainter& painter, const QRectF& rect) const;
  std::shared_ptr<const Impl> impl_;
  EdgeInsets caps_;
};

}  // namespace qkl

#endif  // QKL_UI_IMAGE_H_
