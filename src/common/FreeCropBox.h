#ifndef QKL_COMMON_FREECROPBOX_H_
#define QKL_COMMON_FREECROPBOX_H_

namespace qkl {

// The rectangle of a free crop: any rectangle inside the photo, in the pixels of the photo as
// turned. Dragging its inside moves it, dragging an edge or a corner resizes it; the photo turns
// in quarter turns clockwise and the rectangle turns with it, so it keeps what it covered.
// A value; thread-safe.
class FreeCropBox {
 public:
  struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
  };
  // What a drag holds: edges (combined for a corner) or the whole rectangle.
  enum Handle : unsigned { kNone = 0, kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kMove = 16 };

  // The rectangle covers the whole photo. A non-positive side counts as 1.
  FreeCropBox(double photoWidth, double photoHeight);

  // The photo as turned.
  double width() const { return width_; }
  double height() const { return height_; }
  // Clockwise, in degrees: 0, 90, 180 or 270.
  int angle() const { return quarterTurns_ * 90; }
  const Rect& rect() const { return rect_; }

  // Sets the rectangle, cut to the photo.
  void setRect(Rect rect);
  // The handle under (x, y) within `tolerance`: a corner before an edge, an edge before the
  // inside; kNone outside.
  unsigned handleAt(double x, double y, double tolerance) const;
  // The rectangle becomes `from` with the handle's edges moved by (dx, dy), kept inside the
  // photo with no side below `minSide` (or the photo's side, when that is smaller).
  void drag(const Rect& from, unsigned handle, double dx, double dy, double minSide);
  void rotate();

  // The rectangle in whole pixels, inside the photo and at least 1 x 1.
  Rect pixelRect() const;

 private:
  double width_;
  double height_;
  int quarterTurns_ = 0;
  Rect rect_;
};

}  // namespace qkl

#endif  // QKL_COMMON_FREECROPBOX_H_
