#ifndef QKL_REPORTS_BARCHART_H_
#define QKL_REPORTS_BARCHART_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/TextMeasurer.h"

class QKLChart;

namespace qkl {

// What a bar chart shows: a row of x labels and, over each label, one bar per series.
struct BarChartData {
  struct Series {
    std::vector<double> values;
    uint32_t rgb = 0;  // 0xRRGGBB
  };
  std::vector<std::string> xLabels;
  std::vector<Series> series;
};

// The seven short weekday names of zh_CN, Monday first.
const std::vector<std::string>& shortChineseWeekdays();

// The chart's data as the statistics screens draw it: its x labels, else the seven weekdays; its
// first and second series (this week, last week) in the given colours, a missing one as seven
// zeros. No chart gives the weekdays over zeros.
BarChartData barChartData(const QKLChart* chart, uint32_t thisWeekRgb, uint32_t lastWeekRgb);

// Where each bar and label of a chart goes in a view of `width` x `height`. One group of bars
// per x label, whatever the series' lengths: a missing value, a negative, NaN or infinite one
// draws as 0; the scale is the largest finite value. Labels that would overlap their neighbours
// are thinned to every n-th.
struct BarChartLayout {
  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
  };
  struct Bar {
    Rect rect;
    size_t series = 0;
    size_t label = 0;
  };
  struct Label {
    Rect rect;
    std::string text;
  };
  static constexpr double kLabelGap = 4;
  static const Font kLabelFont;  // 11 pt

  std::vector<Bar> bars;
  std::vector<Label> labels;
  double baseline = 0;  // the y of the bars' feet
  double maxValue = 0;

  static BarChartLayout make(const BarChartData& data, double width, double height, const TextMeasurer& measurer);
};

}  // namespace qkl

#endif  // QKL_REPORTS_BARCHART_H_
