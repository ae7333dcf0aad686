/*
 * Keeps a crop rectangle inside a photo through dragging, resizing and quarter turns. handleAt()
 * yields the bits that drag() takes, and drag() works from the rectangle passed in rather than the
 * current one, so dx and dy are offsets from that start. Its result goes through setRect(), which
 * clips it. Coordinates stay fractional until pixelRect() rounds them.
 */
#include "common/FreeCropBox.h"

#include <algorithm>
#include <cmath>

namespace qkl {

FreeCropBox::FreeCropBox(double photoWidth, double photoHeight)
    : width_(photoWidth > 0 ? photoWidth : 1), height_(photoHeight > 0 ? photoHeight : 1) {
  rect_ = {0, 0, width_, height_};
}

void FreeCropBox::setRect(Rect rect) {
  const double left = std::clamp(rect.x, 0.0, width_);
  const double top = std::clamp(rect.y, 0.0, height_);
  // The part outside is cut off, not shifted in: x = -10 and width 50 leave 0 to 40. Using left as
  // the lower bound turns a negative width into zero.
  const double right = std::clamp(rect.x + rect.width, left, width_);
  const double bottom = std::clamp(rect.y + rect.height, top, height_);
  rect_ = {left, top, right - left, bottom - top};
}

unsigned FreeCropBox::handleAt(double x, double y, double tolerance) const {
  const double right = rect_.x + rect_.width;
  const double bottom = rect_.y + rect_.height;
  if (x < rect_.x - tolerance || x > right + tolerance || y < rect_.y - tolerance || y > bottom + tolerance) {
    return kNone;
  }
  unsigned handle = kNone;
  // On a rectangle narrower than two tolerances the nearer edge wins.
  const bool nearLeft = std::abs(x - rect_.x) <= tolerance;
  const bool nearRight = std::abs(x - right) <= tolerance;
  // A tie goes to the left edge, so left and right are never both set.
  if (nearLeft && (!nearRight || std::abs(x - rect_.x) <= std::abs(x - right))) {
    handle |= kLeft;
  } else if (nearRight) {
    handle |= kRight;
  }
  const bool nearTop = std::abs(y - rect_.y) <= tolerance;
  const bool nearBottom = std::abs(y - bottom) <= tolerance;
  if (nearTop && (!nearBottom || std::abs(y - rect_.y) <= std::abs(y - bottom))) {
    handle |= kTop;
  } else if (nearBottom) {
    handle |= kBottom;
  }
  return handle == kNone ? kMove : handle;
}

void FreeCropBox::drag(const Rect& from, unsigned handle, double dx, double dy, double minSide) {
  // The cap at the photo's side keeps the minimum reachable in a photo smaller than minSide.
  const double minWidth = std::min(std::max(minSide, 1.0), width_);
  const double minHeight = std::min(std::max(minSide, 1.0), height_);
  double left = from.x;
  double top = from.y;
  double right = from.x + from.width;
  double bottom = from.y + from.height;
  // The size is kept, so the box stops at a border instead of shrinking: in a photo 100 wide, x =
  // 60, width 30 and dx = 50 give left = 70.
  if (handle & kMove) {
    const double w = std::min(from.width, width_);
    const double h = std::min(from.height, height_);
    left = std::clamp(from.x + dx, 0.0, width_ - w);
    top = std::clamp(from.y + dy, 0.0, height_ - h);
    right = left + w;
    bottom = top + h;
  } else {
    // The opposite edge stays put: with right at 80 and a minimum of 20, left stops at 60. The
    // inner max keeps the clamp's bounds in order when right is below the minimum.
    if (handle & kLeft) left = std::clamp(left + dx, 0.0, std::max(0.0, right - minWidth));
    if (handle & kRight) right = std::clamp(right + dx, std::min(width_, left + minWidth), width_);
    if (handle & kTop) top = std::clamp(top + dy, 0.0, std::max(0.0, bottom - minHeight));
    if (handle & kBottom) bottom = std::clamp(bottom + dy, std::min(height_, top + minHeight), height_);
  }
  setRect({left, top, right - left, bottom - top});
}

void FreeCropBox::rotate() {
  // A quarter turn clockwise takes (x, y) of a W x H photo to (H - y, x) of an H x W one.
  const Rect r = rect_;
  // Needs the height from before the swap. In a 400 x 300 photo, {10, 20, 100, 50} becomes {230,
  // 10, 50, 100}.
  rect_ = {height_ - r.y - r.height, r.x, r.height, r.width};
  std::swap(width_, height_);
  quarterTurns_ = (quarterTurns_ + 1) % 4;
}

FreeCropBox::Rect FreeCropBox::pixelRect() const {
  const double maxX = std::max(1.0, std::floor(width_));
  const double maxY = std::max(1.0, std::floor(height_));
  // Stopping one short of the end leaves room for a pixel: 99.7 in a photo 100 wide rounds to 100,
  // then becomes 99.
  const double left = std::clamp(std::round(rect_.x), 0.0, maxX - 1);
  const double top = std::clamp(std::round(rect_.y), 0.0, maxY - 1);
  const double right = std::clamp(std::round(rect_.x + rect_.width), left + 1, maxX);
  const double bottom = std::clamp(std::round(rect_.y + rect_.height), top + 1, maxY);
  return {left, top, right - left, bottom - top};
}

}  // namespace qkl
