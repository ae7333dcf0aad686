// The plugin service: wire bytes, validation, skip rules, the count copy, the count-key prefixes
// and the catalogue-wide round trip.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueTesting.h"
#include "protocol/vq/VqTypes.h"

namespace {

using qkl::test::bytesFromHex;
using qkl::test::GoldenRow;
using qkl::test::with;

// Sets only key and type, so value, content and time stay unset. Each call builds a new object, so
// a caller can copy or change it without touching another row or test.
std::shared_ptr<VQCount> keyedCount() {
  auto c = std::make_shared<VQCount>();
  c->setKey("k");
  c->setType(2);
  return c;
}

TEST(PluginServiceCatalogue, GoldenBytesAndValidation) {
  // Each row gives a description, the struct, its expected bytes and the name of the required
  // field that validation should report, empty when it passes. In 0b0001 00000001 6b 00, 0b is the
  // string type, 0001 the field id, 00000001 the length, 6b the letter k and the last 00 ends the
  // struct. Rows ending in false hold a field that was set to nothing: such a field writes no
  // bytes, yet satisfies validation, as the clearing request with a nil key shows.
  std::vector<GoldenRow> rows = {
      {"count with only a key",
       with<VQCount>([](auto& c) { c.setKey("k"); }),
       "0b0001 00000001 6b 00", "type"},
      {"count with key and type writes fields 1 and 2", keyedCount(),
       "0b0001 00000001 6b 080002 00000002 00", ""},
      {"copy of that count: every field set, texts without value left out, time 0 written",
       keyedCount()->copy(), "0b0001 00000001 6b 080002 00000002 0a0005 0000000000000000 00", "",
       false},
      {"plugin entry", std::make_shared<VQPlugin>(), "00", "key"},
      {"plugin entry with a key only",
       with<VQPlugin>([](auto& p) { p.setKey("main.homework"); }),
       "0b0001 0000000d 6d61696e2e686f6d65776f726b 00", "title"},
      {"course module", std::make_shared<VQCourseModule>(), "00", "title"},
      {"course module with a title only", VQCourseModule::initWithTitle("t", nullptr),
       "0b0001 00000001 74 00", "", false},
      {"main list request", std::make_shared<VQGetMainPluginListReq>(), "00", ""},
      {"lesson list request", std::make_shared<VQGetLessonInfoPluginListReq>(), "00", ""},
      {"course list request", std::make_shared<VQGetCourseInfoPluginListReq>(), "00", ""},
      {"profile list request", std::make_shared<VQGetUserProfilePluginListReq>(), "00", ""},
      {"count sync request", std::make_shared<VQSyncCountReq>(), "00", ""},
      {"clearing reply", std::make_shared<VQClearCountRsp>(), "00", ""},
      {"news categories with isHome never set", std::make_shared<VQGetNewsCategoryListReq>(), "00",
       ""},
      {"news categories for the home grid", VQGetNewsCategoryListReq::initWithIsHome(true),
       "020001 01 00", ""},
      {"clearing request", VQClearCountReq::initWithKey("main"), "0b0001 00000004 6d61696e 00", ""},
      {"clearing request without a key", std::make_shared<VQClearCountReq>(), "00", "key"},
      {"clearing request whose key is set to nil", VQClearCountReq::initWithKey(std::nullopt), "00",
       "", false},
      {"main list reply", std::make_shared<VQGetMainPluginListRsp>(), "00", "pluginList"},
      {"lesson list reply", std::make_shared<VQGetLessonInfoPluginListRsp>(), "00", "lessonList"},
      {"course list reply", std::make_shared<VQGetCourseInfoPluginListRsp>(), "00", "courseModules"},
      {"profile list reply", std::make_shared<VQGetUserProfilePluginListRsp>(), "00", "pluginList"},
      {"count sync reply", std::make_shared<VQSyncCountRsp>(), "00", "countList"},
      {"news categories reply", std::make_shared<VQGetNewsCategoryListRsp>(), "00", "categoryList"},
  };
  qkl::test::checkGoldenRows(rows);
}

TEST(PluginServiceCatalogue, EntryCountOfTheWrongTypeIsSkipped) {
  // Field 6 arrives as a string although the entry's count is a struct. The decoder has to step
  // over its four length bytes and the single byte 78, or the header of field 2 would be read from
  // the wrong place and the title would not be "t".
  auto plugin = VQPlugin::decoded(bytesFromHex("0b0006 00000001 78 0b0002 00000001 74 00"));
  EXPECT_FALSE(plugin->countIsSet());
  EXPECT_EQ(plugin->count(), nullptr);
  EXPECT_EQ(plugin->title(), "t");

  // A lone end byte still decodes into an object with nothing set, even though validating such a
  // reply reports countList.
  auto sync = VQSyncCountRsp::decoded(bytesFromHex("00"));
  EXPECT_FALSE(sync->countListIsSet());
}

TEST(PluginServiceCatalogue, CountCopy) {
  // With all five fields filled, the copy must be a different object that compares equal and has
  // the same hash.
  auto full = VQCount::initWithKey("main.homework", 2, "3", "text", 1700000000);
  auto copy = full->copy();
  EXPECT_NE(copy.get(), full.get());
  EXPECT_TRUE(copy->isEqual(*full));
  EXPECT_EQ(copy->hash(), full->hash());

  // Copying sets every field, including those the source never set. The set flags therefore differ
  // from the source, and the two no longer compare equal.
  auto partial = keyedCount();
  auto partialCopy = partial->copy();
  EXPECT_TRUE(partialCopy->valueIsSet());
  EXPECT_TRUE(partialCopy->contentIsSet());
  EXPECT_TRUE(partialCopy->timeIsSet());
  EXPECT_FALSE(partialCopy->isEqual(*partial));
}

TEST(PluginServiceCatalogue, CountKeyPrefixes) {
  VQPluginConstants::initialize();
  // EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare only the pointers.
  EXPECT_STREQ(VQPluginConstants::plug_main, "main");
  EXPECT_STREQ(VQPluginConstants::plug_lesson, "lesson");
  EXPECT_STREQ(VQPluginConstants::plug_profile, "profile");
  EXPECT_STREQ(VQPluginConstants::count_feed, "feed");
  EXPECT_STREQ(VQPluginConstants::count_config, "config");
}

// 17 is also the number of distinct struct types used in the golden rows above.
TEST(PluginServiceCatalogue, EveryStructRoundTrips) { qkl::test::checkCatalogue("vq", 17); }

}  // namespace
