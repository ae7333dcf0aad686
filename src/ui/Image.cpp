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

void Image::draw(QPainter& painter, const QRectF& rect) const {
  if (!impl_ || rect.isEmpty()) return;
  if (impl_->svg) {
    impl_->svg->render(&painter, rect);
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
