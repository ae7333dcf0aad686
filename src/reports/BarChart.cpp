/*
 * Turns a chart reply into plain labels and series, then into rectangles a view can draw.
 * barChartData fills in whatever the reply lacks, and BarChartLayout::make does the geometry in
 * one pass: baseline and scale first, then the bars, then the thinned labels. The labels decide
 * the number of groups, so values past the last label are ignored.
 */
#include "reports/BarChart.h"

#include <algorithm>
#include <cmath>

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include "protocol/reports/ReportsTypes.h"

namespace qkl {

namespace {

// NaN, infinities and negatives become 0 here, for the scale and the bar heights alike, so a bad
// value cannot stretch the chart or turn a bar upside down.
double drawable(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

}  // namespace

const Font BarChartLayout::kLabelFont{"", 11, false, false};

// Built on the first call and then shared. If ICU fails, the result is still seven entries, all
// empty, so a chart keeps its seven groups.
const std::vector<std::string>& shortChineseWeekdays() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> made;
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icu::Locale("zh_CN"), status);
    int32_t count = 0;
    const icu::UnicodeString* days =
        U_SUCCESS(status) ? symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::SHORT) : nullptr;
    // ICU counts from Sunday at 1.
    for (int day : {2, 3, 4, 5, 6, 7, 1}) {
      std::string text;
      if (days && day < count) days[day].toUTF8String(text);
      made.push_back(text);
    }
    return made;
  }();
  return names;
}

BarChartData barChartData(const QKLChart* chart, uint32_t thisWeekRgb, uint32_t lastWeekRgb) {
  BarChartData data;
  // An xLabels list that is present but empty is kept, and make then returns an empty layout.
  if (chart && chart->xLabels()) {
    data.xLabels = *chart->xLabels();
  } else {
    data.xLabels = shortChineseWeekdays();
  }
  auto series = [](const std::shared_ptr<QKLColumnData>& column, uint32_t rgb) {
    BarChartData::Series made;
    made.rgb = rgb;
    if (column && column->data()) {
      made.values = *column->data();
    } else {
      made.values.assign(7, 0.0);
    }
    return made;
  };
  data.series.push_back(series(chart ? chart->data1() : nullptr, thisWeekRgb));
  data.series.push_back(series(chart ? chart->data2() : nullptr, lastWeekRgb));
  return data;
}

BarChartLayout BarChartLayout::make(const BarChartData& data, double width, double height, const TextMeasurer& measurer) {
  BarChartLayout layout;
  const size_t groups = data.xLabels.size();
  const size_t seriesCount = data.series.size();
  if (groups == 0 || width <= 0 || height <= 0) return layout;
  // Measured from a fixed sample, so the baseline does not move with the labels' text.
  const double labelHeight = measurer.sizeOfText("周一", kLabelFont, 0).height;
  layout.baseline = std::max(0.0, height - labelHeight - kLabelGap);
  for (const auto& series : data.series) {
    for (size_t i = 0; i < std::min(groups, series.values.size()); ++i) layout.maxValue = std::max(layout.maxValue, drawable(series.values[i]));
  }
  // With width 420, 7 labels and 2 series, a group is 60 wide and a bar 20; group 1 starts at 70,
  // after a sixth of its width, and its bars end at 110.
  const double groupWidth = width / static_cast<double>(groups);
  // Bars take two thirds of a group, the rest is the gap between groups.
  const double barWidth = seriesCount == 0 ? 0 : groupWidth * 2 / 3 / static_cast<double>(seriesCount);
  const double top = labelHeight / 2;  // room for the highest bar below the view's edge
  const double usable = std::max(0.0, layout.baseline - top);
  for (size_t g = 0; g < groups; ++g) {
    const double left = groupWidth * static_cast<double>(g) + groupWidth / 6;
    for (size_t s = 0; s < seriesCount; ++s) {
      const auto& values = data.series[s].values;
      const double value = g < values.size() ? drawable(values[g]) : 0;
      // With usable 92 and maxValue 10, a value of 5 gives a height of 46. A chart of zeros skips
      // the division and gets flat bars.
      const double h = layout.maxValue > 0 ? usable * value / layout.maxValue : 0;
      layout.bars.push_back({{left + barWidth * static_cast<double>(s), layout.baseline - h, barWidth, h}, s, g});
    }
  }
  // Every n-th label, so that none runs into the next one shown.
  double widest = 0;
  for (const auto& label : data.xLabels) widest = std::max(widest, measurer.sizeOfText(label, kLabelFont, 0).width);
  // A widest label of 70 plus the gap of 4 over groups of 60 gives step 2, so labels 0, 2, 4 and
  // so on are shown.
  const size_t step = std::max<size_t>(1, static_cast<size_t>(std::ceil((widest + kLabelGap) / groupWidth)));
  for (size_t g = 0; g < groups; g += step) {
    const double centre = groupWidth * (static_cast<double>(g) + 0.5);
    const double w = std::min(widest, groupWidth * static_cast<double>(step));
    layout.labels.push_back({{centre - w / 2, layout.baseline + kLabelGap, w, labelHeight}, data.xLabels[g]});
  }
  return layout;
}

}  // namespace qkl
