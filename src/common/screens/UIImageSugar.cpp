/*
 * Paints images off screen: most functions make a transparent canvas, draw on it with a QPainter
 * and wrap the pixels as an Image together with their scale. The dashed and solid outlines share
 * one drawing routine, and the two snapshot functions start from what a widget renders at the
 * moment of the call. A null view, or a mask name that finds no image, gives a null Image.
 */
#include "common/screens/UIImageSugar.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace qkl {
namespace {

// Rounds each side up to whole pixels and to at least one, so an empty side still gives a valid
// image: 10.5 x 0 points at scale 2 make 21 x 1 pixels. The fill is needed because a new QImage
// starts with uninitialised pixels.
QImage canvas(const QSizeF& size, double scale) {
  QImage image(std::max(1, static_cast<int>(std::ceil(size.width() * scale))),
               std::max(1, static_cast<int>(std::ceil(size.height() * scale))), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

Image imageWithMask(const std::string& maskName, const QColor& color) {
  const Image mask = Image::named(maskName);
  if (mask.isNull()) return Image();
  QImage image = mask.toImage(mask.size(), 1).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  // SourceIn takes the colour from the fill and scales its alpha by that of the pixel already
  // there, so the mask's soft edges stay soft.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), color);
  painter.end();
  return Image::fromImage(image, 1);
}

Image imageWithSize(const QSizeF& size, const QColor& color, EdgeInsets padding) {
  QImage image = canvas(size, 1);
  QPainter painter(&image);
  painter.fillRect(QRectF(padding.left, padding.top, size.width() - padding.left - padding.right,
                          size.height() - padding.top - padding.bottom),
                   color);
  painter.end();
  return Image::fromImage(image, 1);
}

Image imageWithSize(const QSizeF& size, const QColor& color, EdgeInsets, const QColor& borderColor) {
  QImage image = canvas(size, 1);
  QPainter painter(&image);
  painter.fillRect(QRectF(QPointF(), size), color);
  painter.setPen(QPen(borderColor, 0.5));
  painter.drawRect(QRectF(QPointF(), size));
  painter.end();
  return Image::fromImage(image, 1);
}

Image centerResize(const Image& image) {
  const QSizeF size = image.size();
  return image.resizableImage(EdgeInsets{size.height() / 2, size.width() / 2, size.height() / 2, size.width() / 2});
}

Image stretchableImageNamed(const std::optional<std::string>& name) {
  if (!name) return Image();
  const Image image = Image::named(*name);
  if (image.isNull()) return image;
  // The caps leave one point in the middle to stretch: caps of exactly half would leave nothing.
  const double left = std::floor(image.size().width() / 2);
  const double top = std::floor(image.size().height() / 2);
  // A 31 x 30 image gets left 15 and right 15, top 15 and bottom 14. The max() keeps a side
  // shorter than one point from giving a negative cap.
  return image.resizableImage(EdgeInsets{top, left, std::max(0.0, image.size().height() - top - 1),
                                         std::max(0.0, image.size().width() - left - 1)});
}

Image imageWithRect(const QRectF& rect, double corner, const QColor& strokeColor, bool dash, double scale) {
  QImage image = canvas(rect.size(), scale);
  image.setDevicePixelRatio(scale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The default square caps would lengthen each dash by half a pen width at both ends and turn 6
  // on, 3 off into 7 on, 2 off.
  QPen pen(strokeColor, 1, Qt::SolidLine, Qt::FlatCap);
  if (dash) pen.setDashPattern({6, 3});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A stroke is centred on its path, so the half-point inset keeps the whole line inside the
  // image: at width 100 the sides cover 0 to 1 and 99 to 100.
  painter.drawRoundedRect(QRectF(0.5, 0.5, rect.width() - 1, rect.height() - 1), corner, corner);
  painter.end();
  return Image::fromImage(image, scale);
}

Image dashRectImageWithRect(const QRectF& rect, double corner, const QColor& strokeColor, double scale) {
  return imageWithRect(rect, corner, strokeColor, true, scale);
}

Image borderRectImageWithRect(const QRectF& rect, double corner, const QColor& strokeColor, double scale) {
  return imageWithRect(rect, corner, strokeColor, false, scale);
}

Image clearImageWithRect(const QRectF& rect, double scale) { return Image::fromImage(canvas(rect.size(), scale), scale); }

Image capture(QWidget* view) {
  if (!view) return Image();
  const double scale = view->devicePixelRatioF();
  return Image::fromImage(view->grab().toImage(), scale);
}

Image imageByApplyingLightEffect(QWidget* view) {
  if (!view) return Image();
  const QImage source = view->grab().toImage();
  QGraphicsScene scene;
  // The scene takes ownership of the item and the item of its effect, so both are freed when the
  // scene goes out of scope.
  auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(source));
  auto* blur = new QGraphicsBlurEffect;
  blur->setBlurRadius(20);
  item->setGraphicsEffect(blur);
  scene.addItem(item);
  QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  scene.render(&painter, QRectF(), QRectF(source.rect()));
  // Saturation up by 1.8, then the white veil.
  painter.end();
  for (int y = 0; y < result.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      QColor color = QColor::fromRgba(line[x]);
      float h, s, l, a;
      color.getHslF(&h, &s, &l, &a);
      // Saturation is capped because 0.7 would become 1.26, outside the valid range. A grey has
      // hue -1, which setHslF() accepts, and its saturation stays 0.
      color.setHslF(h, std::min(1.0f, s * 1.8f), l, a);
      line[x] = color.rgba();
    }
  }
  painter.begin(&result);
  painter.fillRect(result.rect(), QColor(255, 255, 255, static_cast<int>(0.9 * 255)));
  painter.end();
  return Image::fromImage(result, view->devicePixelRatioF());
}

}  // namespace qkl
