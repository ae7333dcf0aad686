/*
 * Computes where tip views are stacked, where a tip sits on a table, and how long a text tip
 * stays.
 */
#include "common/TipLayout.h"

#include <algorithm>
#include <numeric>

#include "foundation/Utf16.h"

namespace qkl {

std::vector<double> tipViewTops(double tipHeight, const std::vector<double>& heights, std::optional<size_t> buttonIndex) {
  std::vector<double> tops;
  if (heights.empty()) return tops;
  const double sum = std::accumulate(heights.begin(), heights.end(), 0.0);
  const auto gaps = static_cast<double>(heights.size() - 1);
  // For a height of 400, views of 100, 20 and 40 and the button at index 2, (400 - 160 - 36) / 2 =
  // 102 is capped to 90, and the tops are 90, 193 and 221.
  double y = std::min(90.0, (tipHeight - sum - 18 * gaps) / 2);
  for (size_t i = 0; i < heights.size(); ++i) {
    if (buttonIndex && *buttonIndex == i) y += 5;
    tops.push_back(y);
    y += heights[i] + 3;
  }
  return tops;
}

TableTipPlacement tableTipPlacement(double tableHeight, double headerHeight, double contentHeight) {
  TableTipPlacement placement;
  placement.y = headerHeight;
  placement.height = tableHeight - headerHeight;
  if (placement.height < 200) {
    // The footer fills what the content lacks to reach the tip's end: header 150 and content 150
    // need 200, while content of 350 or more needs 0.
    placement.footerHeight = std::max(0.0, headerHeight + 200 - contentHeight);
    placement.height = 200;
  }
  return placement;
}

double textTipDuration(std::string_view text) {
  const auto n = static_cast<double>(std::min<size_t>(utf16Length(text), 30));
  // Twelve units give 0.7 x (1 + 8 / 4), about 2.1 seconds; an empty text gives 0.
  const double seconds = static_cast<double>(0.7f) * (1 + (n - 4) / 4);
  return std::max(0.0, seconds);
}

}  // namespace qkl
