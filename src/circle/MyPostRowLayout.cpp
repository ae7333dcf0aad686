/*
 * Computes the sizes and time texts of the album rows from plain numbers and dates, keeping no
 * state.
 */
#include "circle/MyPostRowLayout.h"

#include <algorithm>
#include <cmath>

namespace qkl::mypost {

double contentWidth(double screenWidth) { return std::max(0.0, screenWidth - 82 - 12); }

Grid grid(int count, double contentWidth) {
  Grid g;
  if (count <= 0) return g;
  if (count == 1) {
    g.columns = 1;
    g.width = kSinglePhotoWidth;
    g.height = kSinglePhotoHeight;
  } else if (count == 2 || count == 4) {
    g.columns = 2;
    g.width = g.height = 100;
  } else {
    g.columns = 3;
    // On a screen 375 wide the content is 281, so a side is floor((281 - 12) / 3) = 89; the outer
    // max keeps narrow widths from going negative.
    g.width = g.height = std::max(0.0, std::floor((contentWidth - 2 * kGap) / 3));
  }
  g.side = g.width;
  // Rounds up: 5 photos in 3 columns give (5 + 2) / 3 = 2 rows.
  g.rows = (count + g.columns - 1) / g.columns;
  return g;
}

double normalRowHeight(double textHeight, int photoCount, double contentWidth) {
  return textHeight + grid(photoCount, contentWidth).areaHeight() + 6 + 12;
}

// Without text the row is 50 + 12 = 62; a text 20 high gives 88.
double shareRowHeight(double textHeight, bool hasText) { return hasText ? textHeight + 6 + 50 + 12 : 62; }

std::string timeText(Clock::TimePoint created, Clock::TimePoint now, bool shareRow, const DateFormatters& formatters) {
  if (formatters.isSameDay(created, now)) return formatters.timeFormatter().stringFromDate(created);
  if (!shareRow) return formatters.chineseShortDateFormatter().stringFromDate(created);
  const std::string day = formatters.shortDateFormatter().stringFromDate(created);  // "MM/dd"
  const size_t slash = day.find('/');
  if (slash == std::string::npos) return day;
  return day.substr(0, slash) + "月" + day.substr(slash + 1) + "日";
}

}  // namespace qkl::mypost
