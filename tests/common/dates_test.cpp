/*
 * Checks the texts made from points in time: elapsed time, short and long dates, and formatters
 * for given patterns, locales and zones. The fixture sets the clock to a fixed morning and names
 * the Shanghai zone, so the results depend neither on the day nor on the machine. The formatter
 * test compares its output with ICU's own for many patterns, zones and moments, then checks a few
 * fixed texts in other languages.
 */
#include <gtest/gtest.h>

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/DateFormatter.h"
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
  // The clock is held by pointer to a member of the fixture, so it has to be withdrawn before the
  // fixture is destroyed.
  void TearDown() override { Clock::setCurrent(nullptr); }

  FakeClock clock_{kMorning};
  DateFormatters formatters_{"zh_CN", "Asia/Shanghai"};
};

TEST_F(DatesTest, TimeAgoCountsElapsedTimeNotTheCalendar) {
  struct Case {
    long ago;
    const char* text;
  };
  // The values sit on both sides of each limit: 59 seconds is still just now and 60 is one minute.
  // 86399 seconds before 08:05 falls on the previous calendar day, yet gives 23 hours; "yesterday"
  // covers 86400 to 172799, and 172800 gives the date two days back, 3 March. A time 30 seconds
  // ahead also reads as just now.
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
  // Exactly 24 hours earlier has the same time of day, so only the date can tell the two apart.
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


// Numeric patterns (weekday names too) are written without ICU's formatter; every text must be
// ICU's, across zones with summer time (a half hour on Lord Howe), days before 1970, the years'
// edges, the switch hours themselves and every day of the week.
TEST(DateFormatterTest, NumericPatternsWriteWhatIcuWrites) {
  // Text in single quotes is copied as it stands, and a doubled quote writes one apostrophe.
  const char* const patterns[] = {"yyyy/MM/dd HH:mm", "yy/MM/dd", "MM/dd", "M'月'd'日' HH:mm", "HH:mm",
                                  "yyyy-MM-dd", "y.M.d H:m:s", "yyy''yy 'at' HH:mm:ss", "yyyy年MM月dd日",
                                  "MM'月'dd'日（'EEEE'）'", "EEE HH:mm", "E, yyyy-MM-dd EEEE"};
  // ICU answers an unknown zone name with a zone at GMT instead of an error, so the formatter must
  // do the same for `Not/AZone`.
  const char* const zones[] = {"Asia/Shanghai", "America/New_York", "Australia/Lord_Howe", "Europe/London",
                               "Pacific/Chatham", "Not/AZone", "UTC"};
  // This local hides the `seconds` duration type, hence the full `std::chrono::seconds` further
  // down. Among the values, 1735689599 and 1735689600 lie on either side of New Year 2025 in UTC,
  // and 1710054000 is the moment in March 2024 when New York goes from 02:00 to 03:00.
  std::vector<int64_t> seconds = {0,          -1,         -86400 * 365LL * 30, 951782400,  1425513900,
                                  1710054000, 1710057600, 1730613600,          1735689599, 1735689600,
                                  4102444799, 1765000000, 1699999999,          -631152000};
  // Each step is a week and 3599 seconds, so the time of day moves on by almost an hour. The 57
  // moments cover more than a year and pass through all hours of the day.
  for (int64_t s = 1700000000; s < 1700000000 + 86400LL * 400; s += 86400 * 7 + 3599) seconds.push_back(s);
  for (const char* pattern : patterns) {
    for (const char* zone : zones) {
      DateFormatter ours(pattern, "zh_CN", zone);
      UErrorCode status = U_ZERO_ERROR;
      icu::SimpleDateFormat icu(icu::UnicodeString::fromUTF8(pattern), icu::Locale("zh_CN"), status);
      ASSERT_TRUE(U_SUCCESS(status)) << pattern;
      // The formatter takes ownership of the zone, so it is not deleted here.
      icu.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
      for (int64_t s : seconds) {
        icu::UnicodeString text;
        // ICU counts milliseconds in a double, hence the factor. Both this call and `toUTF8String`
        // append to their target, so `text` and `expected` are created anew for each moment.
        icu.format(static_cast<UDate>(s) * 1000.0, text);
        std::string expected;
        text.toUTF8String(expected);
        EXPECT_EQ(ours.stringFromDate(Clock::TimePoint(std::chrono::seconds(s))), expected)
            << pattern << " " << zone << " " << s;
      }
    }
  }
  // Weekdays in another language; other words and locales with other digits still go through ICU.
  const Clock::TimePoint morning{std::chrono::seconds(1425513900)};
  EXPECT_EQ(DateFormatter("EEEE HH:mm", "zh_CN", "Asia/Shanghai").stringFromDate(morning), "星期四 08:05");
  EXPECT_EQ(DateFormatter("EEE, EEEE", "en_US", "Asia/Shanghai").stringFromDate(morning), "Thu, Thursday");
  EXPECT_EQ(DateFormatter("MMMM d", "en_US", "Asia/Shanghai").stringFromDate(morning), "March 5");
  // This locale writes Arabic-Indic digits, so a formatter that put out plain ASCII digits for a
  // numeric pattern would fail here.
  EXPECT_EQ(DateFormatter("HH:mm", "ar_EG", "Asia/Shanghai").stringFromDate(morning), "٠٨:٠٥");
}

}  // namespace
}  // namespace qkl
