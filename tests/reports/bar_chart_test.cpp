#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "protocol/reports/ReportsTypes.h"
#include "reports/BarChart.h"
#include "reports/StatisticsViewModels.h"

namespace {

using qkl::BarChartData;
using qkl::BarChartLayout;

// Every character 10 points wide, lines 14 high.
class FixedMeasurer : public qkl::TextMeasurer {
 public:
  qkl::Size sizeOfText(std::string_view text, const qkl::Font&, double) const override {
    size_t chars = 0;
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes, whose top two bits are
    // 10. "周一" has six bytes but two characters, so it measures 20 points.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80 ? 1 : 0;
    return {10.0 * static_cast<double>(chars), text.empty() ? 0.0 : 14.0};
  }
  // Ignores the width limit and reports a single line, so text never wraps in these tests.
  qkl::LimitedSize sizeOfTextInLines(std::string_view text, const qkl::Font& font, double maxWidth, int) const override {
    return {sizeOfText(text, font, maxWidth), 1, false};
  }
};

std::shared_ptr<QKLColumnData> column(std::vector<double> values) {
  auto made = std::make_shared<QKLColumnData>();
  made->setData(std::make_shared<std::vector<double>>(std::move(values)));
  return made;
}

std::shared_ptr<QKLChart> chart(std::optional<std::vector<std::string>> labels, std::shared_ptr<QKLColumnData> data1,
                                std::shared_ptr<QKLColumnData> data2) {
  // Starts without defaults and sets only what was passed, so an absent label list or series is
  // really unset.
  auto made = std::make_shared<QKLChart>(qkl::kNoDefaults);
  if (labels) made->setXLabels(std::make_shared<std::vector<std::string>>(std::move(*labels)));
  if (data1) made->setData1(data1);
  if (data2) made->setData2(data2);
  return made;
}

double heightOf(const BarChartLayout& layout, size_t series, size_t label) {
  for (const auto& bar : layout.bars) {
    if (bar.series == series && bar.label == label) return bar.rect.height;
  }
  // Bar heights are expected to be zero or more, so -1 cannot be mistaken for a flat bar.
  return -1;
}

TEST(BarChartData, MissingLabelsAreTheWeekdaysFromMondayAndAMissingSeriesIsSevenZeros) {
  // Only the first series is given. The second must still appear with its own colour, holding one
  // zero for each of the seven weekdays.
  const auto data = qkl::barChartData(chart(std::nullopt, column({1, 2, 3, 4, 5, 6, 7}), nullptr).get(), 0xFEB238, 0x039FE9);
  EXPECT_EQ(data.xLabels, (std::vector<std::string>{"周一", "周二", "周三", "周四", "周五", "周六", "周日"}));
  ASSERT_EQ(data.series.size(), 2u);
  EXPECT_EQ(data.series[0].rgb, 0xFEB238u);
  EXPECT_EQ(data.series[1].rgb, 0x039FE9u);
  EXPECT_EQ(data.series[1].values, std::vector<double>(7, 0.0));
  // A null chart is accepted and gives the same weekday labels with zeros.
  const auto none = qkl::barChartData(nullptr, 1, 2);
  EXPECT_EQ(none.xLabels.size(), 7u);
  EXPECT_EQ(none.series[0].values, std::vector<double>(7, 0.0));
}

TEST(BarChartLayout, OneBarPairPerLabelScaledToTheLargestFiniteValue) {
  const FixedMeasurer measurer;
  struct Case {
    const char* name;
    std::vector<std::string> labels;
    std::vector<double> first;
    std::vector<double> second;
    // Measured against the tallest bar drawn, not the chart height. In the first case the largest
    // value is 4 and the first bar is 2, giving 0.5; in the last case the first value is not a
    // number and must give a flat bar.
    double tallFirst0;  // the first bar's share of the tallest
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"seven labels", {"1", "2", "3", "4", "5", "6", "7"}, {2, 4, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1}, 0.5},
      {"short series", {"a", "b", "c"}, {4}, {2, 1, 0, 9, 9}, 1.0},
      {"bad values", {"a", "b", "c"}, {nan, -3, 4}, {inf, 2, 0}, 0.0},
  };
  for (const Case& c : cases) {
    BarChartData data{c.labels, {{c.first, 1}, {c.second, 2}}};
    const auto layout = BarChartLayout::make(data, 350, 200, measurer);
    // The labels decide the number of bars: three labels give six, although one series has a
    // single value and the other has five.
    EXPECT_EQ(layout.bars.size(), c.labels.size() * 2) << c.name;
    double tallest = 0;
    for (const auto& bar : layout.bars) {
      EXPECT_GE(bar.rect.height, 0) << c.name;
      EXPECT_FALSE(std::isnan(bar.rect.height)) << c.name;
      // Y grows downwards, so the top plus the height of a bar must land on the baseline, even for
      // a flat bar.
      EXPECT_NEAR(bar.rect.y + bar.rect.height, layout.baseline, 1e-9) << c.name;
      EXPECT_LE(bar.rect.x + bar.rect.width, 350 + 1e-9) << c.name;
      tallest = std::max(tallest, bar.rect.height);
    }
    // Needed for the next check to mean something: if every bar were flat, it would compare 0 with
    // 0 and pass.
    EXPECT_GT(tallest, 0) << c.name;
    EXPECT_NEAR(heightOf(layout, 0, 0), tallest * c.tallFirst0, 1e-9) << c.name;
  }
}

TEST(BarChartLayout, CrowdedLabelsAreThinnedSoThatNoneOverlap) {
  const FixedMeasurer measurer;
  BarChartData data;
  // Labels run from 1001 to 1100, four characters or 40 points each. All of them would need 4000
  // points, far more than the width of 355.
  for (int day = 1; day <= 100; ++day) data.xLabels.push_back(std::to_string(1000 + day));
  data.series = {{std::vector<double>(100, 1.0), 1}, {std::vector<double>(100, 2.0), 2}};
  const auto layout = BarChartLayout::make(data, 355, 200, measurer);
  // Only labels are thinned; both bars of all 100 days remain.
  EXPECT_EQ(layout.bars.size(), 200u);
  // At least two labels are required, or the loop below would have no neighbours to compare.
  ASSERT_GT(layout.labels.size(), 1u);
  EXPECT_LT(layout.labels.size(), 100u);
  for (size_t i = 1; i < layout.labels.size(); ++i) {
    EXPECT_LE(layout.labels[i - 1].rect.x + layout.labels[i - 1].rect.width, layout.labels[i].rect.x) << i;
  }
}

TEST(CountFromText, DigitsOnlyAndNothingOutOfRange) {
  EXPECT_EQ(qkl::countFromText(std::string("12")), 12);
  // A leading space and a minus sign are accepted.
  EXPECT_EQ(qkl::countFromText(std::string(" -3")), -3);
  EXPECT_EQ(qkl::countFromText(std::string("abc")), 0);
  EXPECT_EQ(qkl::countFromText(std::string("")), 0);
  EXPECT_EQ(qkl::countFromText(std::nullopt), 0);
  // The first number does not fit in 64 bits, and the second is 2 to the power 32, one more than
  // an unsigned 32-bit integer holds. Both give 0, as absent or non-numeric text does, so a caller
  // cannot tell these cases from a real zero.
  EXPECT_EQ(qkl::countFromText(std::string("99999999999999999999")), 0);
  EXPECT_EQ(qkl::countFromText(std::string("4294967296")), 0);
}

}  // namespace
