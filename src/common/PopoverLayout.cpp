/*
 * Computes the size and position of a menu bubble and its arrow. The caller passes a width and
 * height, which width() and height() can supply, to make(), which centres the bubble under the
 * anchor, moves it to fit the mask and then aims the arrow.
 */
#include "common/PopoverLayout.h"

#include <algorithm>

namespace qkl {

double PopoverLayout::width(const std::vector<double>& titleWidths) {
  double w = 200;
  for (double title : titleWidths) w = std::max(w, title + 72);
  return w;
}

double PopoverLayout::height(int itemCount) {
  // Four items give 176 + 6 + 6 = 188; five would give 232 and are held at 224.
  return std::min(224.0, std::max(itemCount, 1) * kRowHeight + 2 * kCornerRadius + kArrowHeight);
}

PopoverLayout PopoverLayout::make(const Rect& anchor, double maskWidth, double maskHeight, double width,
                                  double height) {
  // Each bound applied in turn (not std::clamp): a mask narrower than the bubble keeps it at
  // the left margin rather than failing.
  double centerX = anchor.x + anchor.width / 2;
  centerX = std::min(centerX, maskWidth - width / 2 - kMargin);
  centerX = std::max(centerX, width / 2 + kMargin);
  double centerY = anchor.y + anchor.height + height / 2;
  centerY = std::min(centerY, maskHeight - height / 2 - kMargin);
  centerY = std::max(centerY, kMargin);

  PopoverLayout layout;
  layout.frame = {centerX - width / 2, centerY - height / 2, width, height};
  // Measured from the bubble's final left edge, so the arrow still aims at the anchor after the
  // bubble was pushed sideways.
  const double anchorMiddle = anchor.x + anchor.width / 2 - layout.frame.x;
  double arrowCenter = std::min(anchorMiddle, width - kCornerRadius - kArrowWidth / 2);
  arrowCenter = std::max(arrowCenter, kCornerRadius + kMargin);
  layout.arrowRect = {arrowCenter - kArrowWidth / 2, 0, kArrowWidth, kArrowHeight};
  layout.contentRect = {0, kArrowHeight, width, height - kArrowHeight};
  return layout;
}

}  // namespace qkl
