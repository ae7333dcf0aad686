/*
 * Checks that the free time functions read the clock currently installed, and that generated UUIDs
 * and random texts have the right form. The time tests can compare exact numbers because a fake
 * clock supplies them. The identifier tests can only check the pattern and that values differ.
 */
#include "foundation/Clock.h"
#include "foundation/Uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace qkl {
namespace {

TEST(Clock, FakeClockDrivesTheCurrentClock) {
  FakeClock fake;
  Clock::setCurrent(&fake);
  EXPECT_EQ(nowMilliseconds(), 1577836800000);
  fake.advance(std::chrono::milliseconds(1500));
  EXPECT_EQ(nowMilliseconds(), 1577836801500);
  // Whole seconds are cut, not rounded: 1577836801500 ms gives 1577836801.
  EXPECT_EQ(nowSeconds(), 1577836801);
  // The fake lives in this stack frame, so it must be uninstalled before the test returns.
  Clock::setCurrent(nullptr);
  EXPECT_GT(nowMilliseconds(), 1577836801500);  // the system clock again
}

TEST(Clock, MillisecondsBeforeEpochAreNegative) {
  EXPECT_EQ(millisecondsSince1970(Clock::TimePoint(std::chrono::milliseconds(-5))), -5);
}

TEST(Uuid, FormsAreVersion4AndDistinct) {
  const std::regex upper("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  const std::regex lower("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string u = uuidString();
    EXPECT_TRUE(std::regex_match(u, upper)) << u;
    EXPECT_TRUE(std::regex_match(lowercaseUuidString(), lower));
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, RandomTextUsesLettersAndDigits) {
  EXPECT_EQ(randomText(0), "");
  const std::string text = randomText(500);
  ASSERT_EQ(text.size(), 500u);
  EXPECT_TRUE(std::regex_match(text, std::regex("[A-Za-z0-9]+")));
  EXPECT_NE(randomText(32), randomText(32));
}

}  // namespace
}  // namespace qkl
