#ifndef QKL_COMMON_POPOVERLAYOUT_H_
#define QKL_COMMON_POPOVERLAYOUT_H_

#include <vector>

namespace qkl {

// Where the arrow menu bubble stands: its size from its items, its frame below the anchor kept
// on screen, and its arrow pointing up at the anchor's middle. A value; thread-safe.
struct PopoverLayout {
  static constexpr double kArrowWidth = 10;
  static constexpr double kArrowHeight = 6;
  static constexpr double kCornerRadius = 3;
  static constexpr double kRowHeight = 44;
  static constexpr double kMargin = 5;

  struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  };

  Rect frame;        // in the mask's coordinates
  Rect arrowRect;    // in the popover's coordinates
  Rect contentRect;  // in the popover's coordinates: below the arrow

  // The width of the bubble for items whose titles measure `titleWidths` (16-point system font):
  // at least 200, else the widest title + 72.
  static double width(const std::vector<double>& titleWidths);
  // n items: max(n, 1) rows of 44 + two corner radii + the arrow, at most 224 (then the rows
  // scroll).
  static double height(int itemCount);

  // The layout for an anchor rectangle (mask coordinates) in a mask of `maskWidth` x `maskHeight`.
  static PopoverLayout make(const Rect& anchor, double maskWidth, double maskHeight, double width,
                            double height);
};

}  // namespace qkl

#endif  // QKL_COMMON_POPOVERLAYOUT_H_
