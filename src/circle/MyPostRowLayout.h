#ifndef QKL_CIRCLE_MYPOSTROWLAYOUT_H_
#define QKL_CIRCLE_MYPOSTROWLAYOUT_H_

#include <cstdint>
#include <string>

#include "common/DateFormatters.h"
#include "foundation/Clock.h"

namespace qkl {

// The album's rows without Qt: the photo grid, the heights and the time texts.
namespace mypost {

inline constexpr double kGap = 6;
inline constexpr double kSinglePhotoWidth = 140;
inline constexpr double kSinglePhotoHeight = 100;

// The width of a row's text and photos on a screen `screenWidth` wide.
double contentWidth(double screenWidth);

// Where the photos of a post with `count` photos go: one photo 140 x 100, two or four in two
// columns of 100, else three columns whose side is rounded down so three sides and two gaps fit
// the content width (the cell and the height use this one side).
struct Grid {
  int columns = 0;
  double side = 0;
  int rows = 0;
  double width = 0;   // of one photo
  double height = 0;  // of one photo
  double areaHeight() const { return rows == 0 ? 0 : height * rows + kGap * (rows - 1); }
};
Grid grid(int count, double contentWidth);

// A normal row's height: the text's height, the photo area, gaps and margins.
double normalRowHeight(double textHeight, int photoCount, double contentWidth);
// A shared-link row's height for its text's height (0 for no text).
double shareRowHeight(double textHeight, bool hasText);

// A row's time: month and day ("M'月'd'日'", a shared-link row "MM月dd日"), or the time of day
// ("HH:mm") when the post is from today (same year, month and day).
std::string timeText(Clock::TimePoint created, Clock::TimePoint now, bool shareRow,
                     const DateFormatters& formatters = DateFormatters::shared());

}  // namespace mypost
}  // namespace qkl

#endif  // QKL_CIRCLE_MYPOSTROWLAYOUT_H_
