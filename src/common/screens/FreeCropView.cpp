/*
 * Shows a photo in a widget with a crop rectangle over it and turns mouse drags into changes of
 * that rectangle. The crop box keeps its rectangle in pixels of the turned photo, while painting
 * and the mouse work in view points; one scale, worked out from the view's size whenever it is
 * needed, converts between them. Painting uses a preview scaled to the shown size, which has to be
 * rebuilt after a resize or a turn, and the final crop is cut from the full-size photo.
 */
#include "common/screens/FreeCropView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <tuple>

namespace qkl {
namespace {

constexpr double kMargin = 20;       // around the photo, so the edges can be taken
constexpr double kTouchPoints = 22;  // how far from an edge a press still takes it
constexpr double kMinSidePoints = 44;
constexpr double kCornerLength = 18;

}  // namespace

// The box is sized from the member `photo_`, as the parameter has been moved from by then; this
// needs `photo_` declared before `box_`.
FreeCropView::FreeCropView(QImage photo, QWidget* parent)
    : QWidget(parent), photo_(std::move(photo)), box_(photo_.width(), photo_.height()) {
  // paintEvent() fills the whole view with black, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FreeCropView::setCropRect(FreeCropBox::Rect rect) {
  box_.setRect(rect);
  update();
}

void FreeCropView::rotate() {
  if (photo_.isNull()) return;
  box_.rotate();
  refreshPreview();
  update();
}

// The smaller of the two ratios lets the photo fit both ways. A 3000 x 2000 photo in a 340 x 440
// view has 300 x 400 points inside the margins, so the scale is min(0.1, 0.2) = 0.1 and the frame
// is 300 x 200 at (20, 120). The floor of 1 keeps the scale positive in a view smaller than its
// margins.
double FreeCropView::pointsPerPixel() const {
  const double w = std::max(1.0, width() - 2 * kMargin);
  const double h = std::max(1.0, height() - 2 * kMargin);
  return std::min(w / box_.width(), h / box_.height());
}

QRectF FreeCropView::photoFrame() const {
  const double s = pointsPerPixel();
  const QSizeF size(box_.width() * s, box_.height() * s);
  return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QImage FreeCropView::turnedPhoto() const {
  if (box_.angle() == 0) return photo_;
  return photo_.transformed(QTransform().rotate(box_.angle()));
}

QImage FreeCropView::croppedImage() const {
  if (photo_.isNull()) return {};
  // The rectangle is in turned pixels, so the photo has to be turned before the cut.
  const FreeCropBox::Rect r = box_.pixelRect();
  return turnedPhoto().copy(QRect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                                  static_cast<int>(r.height)));
}

void FreeCropView::refreshPreview() {
  if (photo_.isNull() || width() <= 0 || height() <= 0) {
    preview_ = {};
    return;
  }
  const double ratio = devicePixelRatioF();
  // At least 1 x 1, since scaling to an empty size would give a null image.
  const QSize pixels = (photoFrame().size() * ratio).toSize().expandedTo(QSize(1, 1));
  // Scaled before it is turned: a large photo is turned at the size it is shown.
  const QSize unturned = box_.angle() % 180 == 0 ? pixels : pixels.transposed();
  preview_ = photo_.scaled(unturned, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // With a frame of 200 x 300 points, a ratio of 2 and a quarter turn, the photo is scaled to 600
  // x 400 and turning makes it 400 x 600, the frame's device pixels.
  if (box_.angle() != 0) preview_ = preview_.transformed(QTransform().rotate(box_.angle()));
  preview_.setDevicePixelRatio(ratio);
}

void FreeCropView::resizeEvent(QResizeEvent*) { refreshPreview(); }

void FreeCropView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (preview_.isNull()) return;
  const QRectF frame = photoFrame();
  painter.drawImage(frame, preview_);

  const double s = pointsPerPixel();
  const FreeCropBox::Rect r = box_.rect();
  const QRectF crop(frame.x() + r.x * s, frame.y() + r.y * s, r.width * s, r.height * s);
  QPainterPath outside;
  outside.addRect(frame);
  QPainterPath inside;
  inside.addRect(crop);
  painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 150));

  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(255, 255, 255, 110), 0.5));
  for (int i = 1; i < 3; ++i) {
    painter.drawLine(QLineF(crop.left() + crop.width() * i / 3, crop.top(), crop.left() + crop.width() * i / 3, crop.bottom()));
    painter.drawLine(QLineF(crop.left(), crop.top() + crop.height() * i / 3, crop.right(), crop.top() + crop.height() * i / 3));
  }
  painter.setPen(QPen(Qt::white, 1.5));
  painter.drawRect(crop);
  // Corner marks, just outside the rectangle.
  painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
  // At most half a side, so the marks of two neighbouring corners don't run into each other on a
  // small rectangle.
  const double len = std::min({kCornerLength, crop.width() / 2, crop.height() / 2});
  // Half the width of the 3-point pen, which puts the inner edge of each mark on the rectangle's
  // edge.
  const double o = 1.5;
  for (const auto& [corner, sx, sy] : {std::tuple{crop.topLeft(), 1, 1}, std::tuple{crop.topRight(), -1, 1},
                                       std::tuple{crop.bottomLeft(), 1, -1}, std::tuple{crop.bottomRight(), -1, -1}}) {
    const QPointF at(corner.x() - sx * o, corner.y() - sy * o);
    painter.drawLine(at, at + QPointF(sx * len, 0));
    painter.drawLine(at, at + QPointF(0, sy * len));
  }
}

void FreeCropView::mousePressEvent(QMouseEvent* event) {
  if (photo_.isNull() || event->button() != Qt::LeftButton) return;
  const QRectF frame = photoFrame();
  const double s = pointsPerPixel();
  const QPointF at = event->position();
  // The reach is given in points and divided by the scale: at 0.1 points per pixel, 22 points are
  // 220 photo pixels.
  handle_ = box_.handleAt((at.x() - frame.x()) / s, (at.y() - frame.y()) / s, kTouchPoints / s);
  dragFrom_ = box_.rect();
  pressedAt_ = at;
}

void FreeCropView::mouseMoveEvent(QMouseEvent* event) {
  if (handle_ == FreeCropBox::kNone) return;
  const double s = pointsPerPixel();
  const QPointF delta = event->position() - pressedAt_;
  // Each move applies the whole distance since the press to the rectangle as it was then, so
  // limits met on the way don't add up and the rectangle follows the pointer back.
  box_.drag(dragFrom_, handle_, delta.x() / s, delta.y() / s, kMinSidePoints / s);
  update();
}

void FreeCropView::mouseReleaseEvent(QMouseEvent* event) {
  // Takes in the release position before the drag ends.
  mouseMoveEvent(event);
  handle_ = FreeCropBox::kNone;
}

}  // namespace qkl
