#include "ui/Image.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace qkl {

struct Image::Impl {
  std::shared_ptr<QSvgRenderer> svg;  // vector drawing, or
  QImage pixels;                      // decoded pixels
  QSizeF size;                        // points
  // The drawing rendered at the pixel size last drawn (lists draw one icon many times).
  mutable QImage rendered;
};

Image Image::named(const std::string& name) {
  // Confined to the main thread, like every user of images.
  static QHash<QString, Image> cache;
  const QString key = QString::fromStdString(name);
  if (key.isEmpty()) return {};
  if (auto found = cache.constFind(key); found != cache.constEnd()) return *found;
  Image image;
  QFile svgFile(QStringLiteral(":/images/%1.svg").arg(key));
  if (svgFile.open(QIODevice::ReadOnly)) {
    image = fromSvg(svgFile.readAll());
  } else {
    QImage pixels(QStringLiteral(":/images/%1.png").arg(key));
    if (!pixels.isNull()) image = fromImage(std::move(pixels), 2);
  }
  cache.insert(key, image);
  return image;
}

Image Image::fromImage(QImage image, double scale) {
  if (image.isNull() || scale <= 0) return {};
  auto impl = std::make_shared<Impl>();
  impl->size = QSizeF(image.width() / scale, image.height() / scale);
  impl->pixels = std::move(image);
  return Image(std::move(impl));
}

Image Image::fromSvg(const QByteArray& svg) {
  auto renderer = std::make_shared<QSvgRenderer>(svg);
  if (!renderer->isValid()) return {};
  auto impl = std::make_shared<Impl>();
  impl->size = renderer->defaultSize();
  if (!renderer->viewBoxF().isEmpty()) impl->size = renderer->viewBoxF().size();
  impl->svg = std::move(renderer);
  return Image(std::move(impl));
}

QSizeF Image::size() const { return impl_ ? impl_->size : QSizeF(); }

Image Image::resizableImage(EdgeInsets capInsets) const {
  Image copy = *this;
  copy.caps_ = capInsets;
  return copy;
}

void Image::draw(QPainter& painter, const QRectF& rect) const {
  if (!impl_ || rect.isEmpty()) return;
  if (caps_ == EdgeInsets{}) {
    drawWhole(painter, rect);
    return;
  }
  // Nine parts of the picture rendered at the painter's density.
  const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
  const QSizeF size = impl_->size;
  const QImage pixels = Image(impl_).toImage(size, scale);
  const double xs[] = {0, caps_.left, size.width() - caps_.right, size.width()};
  const double ys[] = {0, caps_.top, size.height() - caps_.bottom, size.height()};
  const double xd[] = {rect.left(), rect.left() + caps_.left, rect.right() - caps_.right, rect.right()};
  const double yd[] = {rect.top(), rect.top() + caps_.top, rect.bottom() - caps_.bottom, rect.bottom()};
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const QRectF source(xs[column] * scale, ys[row] * scale, (xs[column + 1] - xs[column]) * scale,
                          (ys[row + 1] - ys[row]) * scale);
      const QRectF target(xd[column], yd[row], xd[column + 1] - xd[column], yd[row + 1] - yd[row]);
      if (source.isEmpty() || target.isEmpty()) continue;
      painter.drawImage(target, pixels, source);
    }
  }
  painter.restore();
}

namespace {
// Drawings up to this many pixels are rendered once and kept (a list draws one icon many times).
// Larger ones, a picture covering the screen, are drawn straight onto the painter: a kept copy
// would cost as much memory as the screen area it covers, and its first paint a buffer cleared,
// rendered and blended where one rendering does.
constexpr qint64 kLargestKeptRendering = 256 * 256;
}  // namespace

void Image::drawWhole(QPainter& painter, const QRectF& rect) const {
  if (impl_->svg) {
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QTransform& transform = painter.worldTransform();
    const QSize pixels = (rect.size() * scale).toSize();
    const bool keep = qint64(pixels.width()) * pixels.height() <= kLargestKeptRendering;
    if (keep && !transform.isScaling() && !transform.isRotating()) {
      if (impl_->rendered.size() != pixels) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter imagePainter(&image);
        imagePainter.setRenderHint(QPainter::Antialiasing);
        impl_->svg->render(&imagePainter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        imagePainter.end();
        image.setDevicePixelRatio(scale);
        impl_->rendered = std::move(image);
      }
      painter.drawImage(rect.topLeft(), impl_->rendered);
    } else {
      if (!keep) impl_->rendered = QImage();
      impl_->svg->render(&painter, rect);
    }
  } else {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, impl_->pixels);
    painter.restore();
  }
}

QImage Image::toImage(QSizeF size, double scale) const {
  const QSize pixels = (size * scale).toSize();
  if (!impl_ || pixels.isEmpty()) return {};
  QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  result.setDevicePixelRatio(scale);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter, QRectF(QPointF(0, 0), size));
  return result;
}

}  // namespace qkl
