#ifndef QKL_COMMON_SCREENS_FREECROPVIEW_H_
#define QKL_COMMON_SCREENS_FREECROPVIEW_H_

#include <QImage>
#include <QRectF>
#include <QWidget>

#include "common/FreeCropBox.h"

namespace qkl {

// The working area of the free crop: the photo as turned, fitted into the view, and the crop
// rectangle over it with the photo dimmed outside. A drag inside the rectangle moves it; a drag
// from an edge or a corner resizes it.
// Main thread only.
class FreeCropView : public QWidget {
 public:
  // `photo` in its own pixels; a null photo shows nothing and crops to a null image.
  explicit FreeCropView(QImage photo, QWidget* parent = nullptr);

  const FreeCropBox& box() const { return box_; }
  void setCropRect(FreeCropBox::Rect rect);
  // A quarter turn clockwise, the rectangle with it.
  void rotate();
  // Where the photo is drawn, in the view's coordinates.
  QRectF photoFrame() const;
  // The photo's pixels under the rectangle, turned.
  QImage croppedImage() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double pointsPerPixel() const;
  QImage turnedPhoto() const;
  void refreshPreview();

  QImage photo_;
  QImage preview_;  // the turned photo at the size it is shown
  FreeCropBox box_;
  unsigned handle_ = FreeCropBox::kNone;
  FreeCropBox::Rect dragFrom_;
  QPointF pressedAt_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_FREECROPVIEW_H_
