#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/QKLTimeAgo.h"
#include "foundation/Clock.h"

namespace qkl {
namespace {

using std::chrono::seconds;

// 2015-03-05 08:05 in Shanghai, a Thursday.
const Clock::TimePoint kMorning{seconds(1425513900)};

class DatesTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::setCurrent(&clock_); }
  void TearDown() override { Clock::setCurrent(nullptr); }

  FakeClock clock_{kMorning};
  DateFormatters formatters_{"zh_CN", "Asia/Shanghai"};
};

TEST_F(DatesTest, TimeAgoCountsElapsedTimeNotTheCalendar) {
  struct Case {
    long ago;
    const char* text;
  };
  const Case cases[] = {{-30, "刚刚"},         {0, "刚刚"},         {59, "刚刚"},          {60, "1分钟前"},
                        {3599, "59分钟前"},   {3600, "1小时前"},   {86399, "23小时前"},   {86400, "昨天"},
                        {172799, "昨天"},     {172800, "3月3日"}};
  for (const Case& c : cases) {
    EXPECT_EQ(qklTimeAgo(kMorning - seconds(c.ago), formatters_), c.text) << c.ago;
  }
}

TEST_F(DatesTest, ShortDateIsTheTimeTodayAndTheDayOtherwise) {
  EXPECT_EQ(qklShortDateString(kMorning, formatters_), "08:05");
  // 00:00 is still today; 23:00 the evening before is not.
  EXPECT_EQ(qklShortDateString(kMorning - seconds(8 * 3600 + 300), formatters_), "00:00");
  EXPECT_EQ(qklShortDateString(kMorning - seconds(9 * 3600 + 300), formatters_), "03/04");
  EXPECT_TRUE(isToday(kMorning, formatters_));
  EXPECT_FALSE(isToday(kMorning - seconds(86400), formatters_));
}

TEST_F(DatesTest, FormattersWriteTheirPatterns) {
  EXPECT_EQ(qklLongDateString(kMorning, formatters_), "3月5日 08:05");
  EXPECT_EQ(qklMediumDateString(kMorning, formatters_), "15/03/05");
  EXPECT_EQ(onlyDateString(kMorning, formatters_), "03/05");
  EXPECT_EQ(birthdayRequestString(kMorning, formatters_), "2015-03-05");
  EXPECT_EQ(formatters_.chineseDateWithWeedDayFormatter().stringFromDate(kMorning), "03月05日（星期四）");
  // The weekday is Chinese whatever the device's locale.
  DateFormatters english("en_US", "Asia/Shanghai");
  EXPECT_EQ(english.chineseDateWithWeedDayFormatter().stringFromDate(kMorning), "03月05日（星期四）");
}

}  // namespace
}  // namespace qkl
