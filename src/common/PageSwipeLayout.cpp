/*
 * Sizes the title cells of a swipeable bar and places the indicator under them. make() turns
 * measured widths into cells; resting() and dragging() then sum the cells before the selected one
 * to find its left edge. Both return none for a selection outside the cells, which covers an empty
 * bar.
 */
#include "common/PageSwipeLayout.h"

#include <cmath>
#include <numeric>

namespace qkl {

PageSwipeLayout PageSwipeLayout::make(const std::vector<std::optional<double>>& measured, double viewWidth) {
  PageSwipeLayout layout;
  double total = 0;
  for (const auto& width : measured) {
    if (width) {
      layout.widths.push_back(*width + 20);
      total += *width + 20;
    } else {
      // A page without title keeps its cell but does not count in the stretch.
      layout.widths.push_back(20);
    }
  }
  if (total > 0 && viewWidth > total) {
    // Titles measuring 30 and 60 make cells of 50 and 80; a view 260 wide doubles them to 100 and
    // 160.
    for (double& w : layout.widths) w = w * viewWidth / total;
  }
  return layout;
}

std::optional<PageSwipeLayout::Indicator> PageSwipeLayout::resting(int selected) const {
  if (selected < 0 || selected >= static_cast<int>(widths.size())) return std::nullopt;
  const double before = std::accumulate(widths.begin(), widths.begin() + selected, 0.0);
  return Indicator{before, widths[static_cast<size_t>(selected)]};
}

std::optional<PageSwipeLayout::Indicator> PageSwipeLayout::dragging(int selected, double offset,
                                                                    double pageWidth) const {
  if (selected < 0 || selected >= static_cast<int>(widths.size()) || pageWidth <= 0) return std::nullopt;
  const double p = offset / pageWidth - selected;
  if (p == 0) return std::nullopt;
  const int k = static_cast<int>(offset / pageWidth);
  const int last = static_cast<int>(widths.size()) - 1;
  // k tells the direction: with page 1 selected and pages 100 wide, offset 50 gives k 0 and the
  // left cell, offset 150 gives k 1 and the right one.
  const int neighbour = k < selected ? k : std::min(selected + 1, last);
  const double w = widths[static_cast<size_t>(selected)];
  const double o = widths[static_cast<size_t>(std::max(neighbour, 0))];
  const double s = std::accumulate(widths.begin(), widths.begin() + selected, 0.0);
  const double a = w + (o - w) * std::fabs(p);
  return Indicator{k < selected ? s - std::fabs(p) * a : s + w * p, a};
}

int PageSwipeLayout::pageAt(double offset, double pageWidth) {
  return pageWidth <= 0 ? 0 : static_cast<int>(offset / pageWidth);
}

}  // namespace qkl
