// The splash-screen service: wire bytes, validation order, archives of stored splashes and the
// catalogue-wide round trip.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueTesting.h"
#include "protocol/zx/ZxTypes.h"

namespace {

using qkl::test::bytesFromHex;
using qkl::test::GoldenRow;

// Fields 1 to 9 in order, closed by the end byte 00. Numbers are big-endian hex, so the start time
// 10 appears as 0a and the end time 20 as 14.
const char* kSplashHex =
    "0a0001 0000000000000001 0b0002 00000001 75 060003 0003 080004 00000001 0a0005 000000000000000a"
    "0a0006 0000000000000014 0b0007 00000001 6a 0a0008 0000000000000005 020009 01 00";

// The arguments follow the field order of kSplashHex; changing a value here means changing its
// bytes there.
std::shared_ptr<ZXSplashInfo> splash() { return ZXSplashInfo::initWithSplashId(1, "u", 3, 1, 10, 20, "j", 5, true); }

TEST(SplashCatalogue, GoldenBytesAndValidation) {
  std::vector<GoldenRow> rows = {
      {"splash with every field", splash(), kSplashHex, ""},
      {"list request made with init", std::make_shared<ZXGetSplashScreenListReq>(), "00", ""},
      {"list reply", std::make_shared<ZXGetSplashScreenListRsp>(), "00", "splashList"},
      {"list reply with one splash",
       ZXGetSplashScreenListRsp::initWithSplashList(
             std::make_shared<std::vector<std::shared_ptr<ZXSplashInfo>>>(std::vector{splash()})),
       std::string("0f0001 0c 00000001 ") + kSplashHex + " 00", ""},
  };
  // In the row with one splash, the list header names element type 0c (struct) and count 1. The
  // splash brings its own end byte, and the extra 00 closes the reply.
  qkl::test::checkGoldenRows(rows);
}

TEST(SplashCatalogue, ValidationNamesTheRequiredFieldsInOrder) {
  auto s = std::make_shared<ZXSplashInfo>();
  // Each step pairs a field name with the setter that satisfies it. The order is part of the test,
  // since validation reports the first required field that is still unset. Setting freque to 0
  // shows that a zero counts as set.
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"splashId", [&] { s->setSplashId(1); }}, {"imgUrl", [&] { s->setImgUrl("u"); }},
      {"showTime", [&] { s->setShowTime(3); }}, {"freque", [&] { s->setFreque(0); }},
      {"startTime", [&] { s->setStartTime(1); }}, {"endTime", [&] { s->setEndTime(2); }},
  };
  // The failure is checked before the setter runs, so each pass proves that the earlier fields are
  // accepted and this one is next. Fields 7 to 9 are never set, yet the final check passes.
  for (const auto& [field, set] : steps) {
    EXPECT_EQ(qkl::test::validationFailure(*s), qkl::test::missingFieldMessage(field));
    set();
  }
  EXPECT_EQ(qkl::test::validationFailure(*s), "");
}

TEST(SplashCatalogue, StoredSplashListSurvivesArchiving) {
  // The second splash carries only its id. Of the two closing 00 bytes, the first ends that splash
  // and the second ends the reply.
  auto reply = ZXGetSplashScreenListRsp::decoded(bytesFromHex(std::string("0f0001 0c 00000002 ") + kSplashHex +
                                                              "0a0001 0000000000000002 00 00"));
  ASSERT_EQ(reply->splashList()->size(), 2u);
  // A reference into the reply's list, so the reply has to stay alive and its list unchanged while
  // bare is used.
  const auto& bare = reply->splashList()->at(1);
  EXPECT_FALSE(bare->isSkipIsSet());
  EXPECT_FALSE(bare->isSkip());

  auto restored = qkl::unarchive<std::vector<std::shared_ptr<ZXSplashInfo>>>(qkl::archivedDataOf(*reply->splashList()));
  ASSERT_TRUE(restored.has_value());
  ASSERT_EQ(restored->size(), 2u);
  // Equality alone would not show which fields are set, so the last check confirms that an unset
  // imgUrl stays unset after restoring instead of becoming an empty text.
  EXPECT_TRUE(restored->at(0)->isEqual(*reply->splashList()->at(0)));
  EXPECT_TRUE(restored->at(1)->isEqual(*bare));
  EXPECT_FALSE(restored->at(1)->imgUrlIsSet());

  // Checks the archived form itself: each field is stored under its name with its own kind, so a
  // flag is a bool and not an integer.
  qkl::ArchiveValue coder = qkl::archiveEncode(reply->splashList()->at(0));
  EXPECT_EQ(coder.field("splashId")->kind(), qkl::ArchiveValue::Kind::kInteger);
  EXPECT_EQ(coder.field("isSkip")->kind(), qkl::ArchiveValue::Kind::kBool);
  EXPECT_EQ(coder.field("imgUrl")->kind(), qkl::ArchiveValue::Kind::kString);
}

TEST(SplashCatalogue, EveryStructRoundTrips) {
  ZXSplashScreenConstants::initialize();
  // The three types are the splash, the list request and the list reply.
  qkl::test::checkCatalogue("zx", 3);
}

}  // namespace
