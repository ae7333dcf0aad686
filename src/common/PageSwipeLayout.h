#ifndef QKL_COMMON_PAGESWIPELAYOUT_H_
#define QKL_COMMON_PAGESWIPELAYOUT_H_

#include <optional>
#include <string>
#include <vector>

namespace qkl {

// The title bar of the page swipe view: the width of each title cell, and where the indicator
// under the selected title stands while the pages are dragged. A value; thread-safe.
struct PageSwipeLayout {
  struct Indicator {
    double x = 0;
    double width = 0;
  };

  std::vector<double> widths;

  // `measured` holds each title's measured width, or none for a page without a title. A title
  // cell is its width + 20 (20 alone without a title); when the titled cells are narrower in
  // total than `viewWidth`, every cell is stretched by viewWidth / that total. Wider titles keep
  // their widths.
  static PageSwipeLayout make(const std::vector<std::optional<double>>& measured, double viewWidth);

  // The indicator under title `selected` when the page area rests; none when out of range.
  std::optional<Indicator> resting(int selected) const;
  // The indicator at scroll offset `offset` of a page area `pageWidth` wide while `selected` is
  // the current page; none when nothing moves (out of range, or the offset is on the page).
  std::optional<Indicator> dragging(int selected, double offset, double pageWidth) const;

  // The page that rests at `offset`.
  static int pageAt(double offset, double pageWidth);
};

}  // namespace qkl

#endif  // QKL_COMMON_PAGESWIPELAYOUT_H_
