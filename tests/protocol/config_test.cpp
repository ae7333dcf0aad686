// Plugins, counts, configuration, credits and lessons of the main protocol: wire bytes,
// validation, defaults, skip rules, the count copies, the definition constants and the
// catalogue-wide round trip.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueTesting.h"
#include "protocol/config/ConfigTypes.h"
#include "protocol/config/QKLQKLDefineConstants.h"

namespace {

using qkl::test::bytesFromHex;
using qkl::test::GoldenRow;
using qkl::test::with;
using qkl::test::hexOf;
using qkl::test::writtenBytes;
using qkl::test::listOf;

// Hex of an i64 zero, eight bytes. It is spliced into expected strings where a field that is set
// to 0 must still appear on the wire.
const char* kZero64 = "0000000000000000";

TEST(ConfigCatalogue, GoldenBytesAndValidation) {
  const std::string zero = kZero64;
  // A row holds a name, a struct, the hex of its binary Thrift form, the required field that
  // validation must report as missing (empty when it passes) and, where given, false for a struct
  // that does not read back equal. In the first row 0b is the string type, 0001 the field id,
  // 00000003 the length, 616263 the text "abc" and the last 00 the stop byte. Bytes are expected
  // even where validation fails, because writing does not validate. The false rows hold a field
  // set to nil, whose set flag is lost on the wire.
  std::vector<GoldenRow> rows = {
      {"push report", QKLReportPushInfoReq::initWithClientId("abc"), "0b0001 00000003 616263 00", ""},
      {"push report without a client id", std::make_shared<QKLReportPushInfoReq>(), "00", "clientId"},
      {"count clearing without a push key",
       with<QKLClearUserCountReq>([](auto& r) { r.setMsgType(3); }),
       "080001 00000003 00", ""},
      {"count clearing with a push key but no msgType",
       with<QKLClearUserCountReq>([](auto& r) { r.setPushKey("k"); }),
       "0b0002 00000001 6b 00", "msgType"},
      {"configuration check with an empty list",
       QKLCheckConfigUpdateReq::initWithCheckConfigs(listOf<std::shared_ptr<QKLConfigStatus>>({})),
       "0f0001 0c 00000000 00", ""},
      {"configuration check without a list", std::make_shared<QKLCheckConfigUpdateReq>(), "00", ""},
      {"configuration check whose status lacks its type: elements are not validated",
       [] {
         // The status keeps its type unset, yet the request around it must pass. In the bytes,
         // 0f0001 0c 00000001 opens a list of one struct, 0a0002 carries the 7, the next 00 ends
         // the status and the last 00 ends the request.
         auto status = std::make_shared<QKLConfigStatus>();
         status->setUpdateTime(7);
         return QKLCheckConfigUpdateReq::initWithCheckConfigs(listOf<std::shared_ptr<QKLConfigStatus>>({status}));
       }(),
       "0f0001 0c 00000001 0a0002 0000000000000007 00 00", ""},
      {"configuration status", QKLConfigStatus::initWithType(4, 0),
       "080001 00000004 0a0002 " + zero + " 00", ""},
      {"plugin list request", std::make_shared<QKLGetPluginListReq>(), "00", ""},
      {"count sync request", std::make_shared<QKLGetSyncPushReq>(), "00", ""},
      {"plugin list reply without list", std::make_shared<QKLGetPluginListRsp>(), "00", "pluginList"},
      {"count sync reply without list", std::make_shared<QKLGetSyncPushRsp>(), "00", "syncPushList"},
      {"exchange rate reply: scale 10 from init", std::make_shared<QKLExchangeScaleRsp>(),
       "0a0001 000000000000000a 00", ""},
      {"exchange reply from init: nCredits 0 is set, state is missing",
       std::make_shared<QKLExchangeUserCreditRsp>(), "0a0002 " + zero + " 00", "state"},
      {"exchange reply with state true",
       with<QKLExchangeUserCreditRsp>([](auto& r) { r.setState(true); }),
       "020001 01 0a0002 " + zero + " 00", ""},
      {"exchange request for 50", QKLExchangeUserCreditReq::initWithMoney(50),
       "0a0001 0000000000000032 00", ""},
      {"exchange request without money", std::make_shared<QKLExchangeUserCreditReq>(), "00", "money"},
      {"first page of the credit history", std::make_shared<QKLGetUserCreditOperationListReq>(), "00",
       ""},
      {"credit total request", std::make_shared<QKLGetUserCreditReq>(), "00", ""},
      {"exchange rate request", std::make_shared<QKLExchangeScaleReq>(), "00", ""},
      {"ranking request", std::make_shared<QKLGetSchoolTeacherCreditRankReq>(), "00", ""},
      {"ranking reply without fields", std::make_shared<QKLGetSchoolTeacherCreditRankRsp>(), "00", ""},
      {"credit history reply", std::make_shared<QKLGetUserCreditOperationListRsp>(), "00",
       "totalCredit"},
      {"credit configuration request", std::make_shared<QKLCreditConfigReq>(), "00", "cfg"},
      {"credit configuration reply", std::make_shared<QKLCreditConfigRsp>(), "00", "state"},
      {"credit total reply", std::make_shared<QKLGetUserCreditRsp>(), "00", "credits"},
      {"lesson list reply", std::make_shared<QKLGetLessonInfoListRsp>(), "00", "lessonList"},
      {"count with nothing set", std::make_shared<QKLCount>(), "00", ""},
      {"copy of an empty count: four fields, the nil content left out",
       std::make_shared<QKLCount>()->copy(),
       "080001 00000000 0a0002 " + zero + " 0a0003 " + zero + " 0a0005 " + zero + " 00", "", false},
      {"user count whose msg is set to nil",
       with<QKLUserCount>([](auto& c) {
         // Setting msg to nil raises its set flag but gives the writer nothing to write, so the
         // bytes stop after msgType. What is read back has msg unset, hence the false at the end
         // of the row.
         c.setMsgType(1);
         c.setMsg(nullptr);
       }),
       "080001 00000001 00", "", false},
      {"user count", std::make_shared<QKLUserCount>(), "00", "msgType"},
      {"plugin", std::make_shared<QKLPlugin>(), "00", "pluginId"},
      {"push sync item: data as bytes", QKLSyncPush::initWithDataType(1, std::string("\x01\x02", 2)),
       "080001 00000001 0b0002 00000002 0102 00", ""},
      {"push sync item without data",
       with<QKLSyncPush>([](auto& s) { s.setDataType(1); }),
       "080001 00000001 00", "data"},
      {"credit operation", QKLCreditOperation::initWithCmdDesc("abc", -5, "x", 0),
       "0b0001 00000003 616263 0a0002 fffffffffffffffb 0b0003 00000001 78 0a0004 " + zero + " 00", ""},
      {"credit operation without cmdId",
       with<QKLCreditOperation>([](auto& o) {
         // Every field but cmdId, which is optional: the bytes end after field 3 and validation
         // passes. The negative amount is written in two's complement, so -5 becomes
         // fffffffffffffffb.
         o.setCmdDesc("abc");
         o.setNCredits(-5);
         o.setTime("x");
       }),
       "0b0001 00000003 616263 0a0002 fffffffffffffffb 0b0003 00000001 78 00", ""},
      {"ranking row",
       QKLCreditRankTuple::initWithName("a", "b", 10, 1, listOf<std::string>({"x", "y"}), 0),
       "0b0001 00000001 61 0b0002 00000001 62 0a0003 000000000000000a 0a0004 0000000000000001"
       "0f0005 0b 00000002 00000001 78 00000001 79 0a0006 " + zero + " 00",
       ""},
      {"ranking row without userId",
       [] {
         // The init marks userId as set even though 0 is passed, as the row above shows with its
         // 0a0006 field. Only the explicit unset removes it from the bytes; setting it to 0 would
         // not.
         auto t = QKLCreditRankTuple::initWithName("a", "b", 10, 1, listOf<std::string>({"x", "y"}), 0);
         t->unsetUserId();
         return t;
       }(),
       "0b0001 00000001 61 0b0002 00000001 62 0a0003 000000000000000a 0a0004 0000000000000001"
       "0f0005 0b 00000002 00000001 78 00000001 79 00",
       ""},
      {"ranking row with an empty title list",
       [] {
         // A title list that is set but empty still takes its header, 0f0005, then the element
         // type 0b and the count 00000000. A writer that left out empty lists would fail here.
         auto t = QKLCreditRankTuple::initWithName("a", "b", 10, 1, listOf<std::string>({}), 0);
         t->unsetUserId();
         return t;
       }(),
       "0b0001 00000001 61 0b0002 00000001 62 0a0003 000000000000000a 0a0004 0000000000000001"
       "0f0005 0b 00000000 00",
       ""},
      {"credit configuration with a nil description writes four fields",
       QKLCreditConfig::initWithCmdId(1, 2, 3, 4, std::nullopt),
       "0a0001 0000000000000001 0a0002 0000000000000002 0a0003 0000000000000003 0a0004 0000000000000004 00", "",
       false},
      {"credit configuration without type",
       [] {
         // Without type the ids jump from 0a0003 to 0b0005: the writer leaves the gap and does not
         // renumber or complain. The missing field comes to light in validation alone.
         auto c = QKLCreditConfig::initWithCmdId(1, 2, 3, 4, "d");
         c->unsetType();
         return c;
       }(),
       "0a0001 0000000000000001 0a0002 0000000000000002 0a0003 0000000000000003 0b0005 00000001 64 00", "type"},
      {"lesson whose count is an empty record",
       with<QKLLessonInfo>([](auto& l) { l.setCount(std::make_shared<QKLCountV2>()); }),
       "0c0006 00 00", "id"},
      {"banner configuration with a nil name",
       with<QKLBannerConfig>([](auto& b) {
         // A name set to nil behaves like the nil description above: it counts as set, adds no
         // bytes, and so cannot come back from them.
         b.setBannerId(1);
         b.setName(std::nullopt);
       }),
       "0a0001 0000000000000001 00", "", false},
      {"plugin configuration without type",
       with<QKLPluginConfig>([](auto& p) { p.setPluginId(1); }),
       "0a0001 0000000000000001 00", "type"},
      {"plugin configuration", std::make_shared<QKLPluginConfig>(), "00", "pluginId"},
      {"course module configuration", std::make_shared<QKLCourseModuleConfig>(), "00", "moduleId"},
      {"banner configuration: gradeLevels as a set of i64",
       with<QKLBannerConfig>([](auto& b) {
         b.setBannerId(2);
         // The values go in as 21, 6 and come out as 6, 0x15, because std::set iterates in
         // ascending order. That fixed order is what lets a set have one expected byte string; an
         // unordered container would not guarantee it.
         b.setGradeLevels(std::make_shared<std::set<int64_t>>(std::set<int64_t>{21, 6}));
         // 3000000000 is above the largest int32 value, 2147483647, so it shows that roles are
         // carried as full i64: 00000000b2d05e00.
         b.setRoles(listOf<int64_t>({INT64_C(3000000000)}));
       }),
       "0a0001 0000000000000002 0e000f 0a 00000002 0000000000000006 0000000000000015"
       "0f0010 0a 00000001 00000000b2d05e00 00",
       ""},
  };
  qkl::test::checkGoldenRows(rows);

  // Without its scale the exchange rate reply writes nothing, and reading that brings the default back.
  auto unscaled = with<QKLExchangeScaleRsp>([](auto& r) { r.unsetScale(); });
  // A lone stop byte: with the flag cleared, the default of 10 is not put back at writing time.
  EXPECT_EQ(hexOf(writtenBytes(*unscaled)), "00");
  EXPECT_EQ(qkl::test::validationFailure(*unscaled), qkl::test::missingFieldMessage("scale"));
  auto reread = QKLExchangeScaleRsp::decoded(bytesFromHex("00"));
  // The two differ although one was read from the bytes of the other: scale is unset in the first
  // and set to 10 in the second. Clearing a field that has a default therefore does not survive
  // the wire.
  EXPECT_FALSE(reread->isEqual(*unscaled));
  EXPECT_EQ(hexOf(writtenBytes(*reread)), "0a0001000000000000000a00");
}

// The reader accepts a field only when both id and type byte match. On a mismatch it must step
// over exactly the payload of the type that was sent, or the fields behind it would be read from
// the wrong position.
TEST(ConfigCatalogue, ReadingKeepsDefaultsAndSkipsMismatchedTypes) {
  // scale sent as i32: skipped, the default stays.
  auto scale = QKLExchangeScaleRsp::decoded(bytesFromHex("080001 00000005 00"));
  // The flag comes from init, which runs before the bytes are read, and not from the message:
  // scale is an i64 (0a), so the 08 field with its 5 leaves no trace.
  EXPECT_TRUE(scale->scaleIsSet());
  EXPECT_EQ(scale->scale(), 10);
  EXPECT_EQ(QKLExchangeScaleRsp::decoded(bytesFromHex("00"))->scale(), 10);

  // Field 1 arrives as an empty struct where a list belongs. The first 00 closes that struct and
  // the second closes the reply, so the skip has to consume one of them and leave the other.
  auto sync = QKLGetSyncPushRsp::decoded(bytesFromHex("0c0001 00 00"));
  EXPECT_FALSE(sync->syncPushListIsSet());

  // Three kinds of result in one reply: 0x64 gives 100, the list with count 0 is present but
  // empty, and hasMore is set to false by 020004 00. The context and enableExchange are not sent,
  // so their flags stay down. Callers must ask the flag to tell a false that was sent from one
  // that was not.
  auto history = QKLGetUserCreditOperationListRsp::decoded(
      bytesFromHex("0a0001 0000000000000064 0f0002 0c 00000000 020004 00 00"));
  EXPECT_EQ(history->totalCredit(), 100);
  ASSERT_NE(history->operations(), nullptr);
  EXPECT_TRUE(history->operations()->empty());
  EXPECT_FALSE(history->contextIsSet());
  EXPECT_EQ(history->context(), nullptr);
  EXPECT_TRUE(history->hasMoreIsSet());
  EXPECT_FALSE(history->hasMore());
  EXPECT_FALSE(history->enableExchangeIsSet());

  // A list that is not sent reads as nil, not as an empty list, so callers have to check it before
  // iterating.
  auto check = QKLCheckConfigUpdateRsp::decoded(bytesFromHex("00"));
  EXPECT_FALSE(check->updateConfigsIsSet());
  EXPECT_EQ(check->updateConfigs(), nullptr);

  // Field 2 comes as an i64, and eight bytes have to be skipped before type is found behind it.
  // The ids arrive as 2, 1, so the reader must not rely on ascending order.
  auto countV2 = QKLCountV2::decoded(bytesFromHex("0a0002 0000000000000001 080001 00000002 00"));
  EXPECT_FALSE(countV2->valueIsSet());
  EXPECT_EQ(countV2->type(), 2);

  // A string is sent for the counter. Its length prefix, 1, tells the reader how far to skip;
  // pluginId 9 is then read from the right place.
  auto plugin = QKLPlugin::decoded(bytesFromHex("0b0004 00000001 61 080001 00000009 00"));
  EXPECT_FALSE(plugin->newMsgCountIsSet());
  EXPECT_EQ(plugin->pluginId(), 9);

  // Here the mismatch is reversed: time is a string and arrives as an i64. It stays without a
  // value instead of being converted to text.
  auto operation = QKLCreditOperation::decoded(bytesFromHex("0a0003 0000000000000001 0b0001 00000001 61 00"));
  EXPECT_FALSE(operation->timeIsSet());
  EXPECT_EQ(operation->time(), std::nullopt);
  EXPECT_EQ(operation->cmdDesc(), "a");

  // gradeLevels sent as a list instead of a set; isRelease as i64 instead of i32.
  auto banner = QKLBannerConfig::decoded(
      bytesFromHex("0f000f 0a 00000001 0000000000000006 0a0009 0000000000000001 0a0001 0000000000000003 00"));
  // bannerId stands last in the bytes, after both mismatches. Reading it as 3 proves that the list
  // was skipped with its element type, count and single element, and the i64 with its eight bytes.
  EXPECT_FALSE(banner->gradeLevelsIsSet());
  EXPECT_FALSE(banner->isReleaseIsSet());
  EXPECT_EQ(banner->bannerId(), 3);
}

TEST(ConfigCatalogue, DefaultsComeOnlyFromInit) {
  // A value handed to an init replaces the default: 3 instead of 10 for scale, and 7 instead of 0
  // for nCredits below.
  EXPECT_EQ(QKLExchangeScaleRsp::initWithScale(3)->scale(), 3);
  EXPECT_EQ(QKLExchangeUserCreditRsp::initWithState(true, 7)->nCredits(), 7);

  // An archive object with a class name and no entries. Restoring from it leaves scale unset and
  // 0, whereas decoding an empty message yields 10, so an archive without the field must not be
  // taken for one holding the default.
  auto restored = QKLExchangeScaleRsp::initWithCoder(qkl::ArchiveValue::object("QKLExchangeScaleRsp"));
  ASSERT_NE(restored, nullptr);
  EXPECT_FALSE(restored->scaleIsSet());
  EXPECT_EQ(restored->scale(), 0);
}

TEST(ConfigCatalogue, CountCopiesSetEveryFieldTheyCarry) {
  auto full = QKLCount::initWithType(1, 2, 3, "c", 5);
  auto copy = full->copy();
  EXPECT_NE(copy.get(), full.get());
  // Equality compares the set flags as well as the values. The copy is equal here because the
  // original has all of its fields set.
  EXPECT_TRUE(copy->isEqual(*full));

  auto partial = std::make_shared<QKLCount>();
  partial->setValue(4);
  // Only value was set, but copying goes through every field and raises each flag. The values
  // agree, for example an unset type and a copied type are both 0, yet the flags do not.
  EXPECT_FALSE(partial->copy()->isEqual(*partial));

  // The user count takes the fully set count from above as its message. That matters for the last
  // check of this group, since a partly set message would come out of its copy unequal.
  auto userCount = QKLUserCount::initWithMsgType(2, full, "main.homework");
  auto userCopy = userCount->copy();
  // The copy leaves out the push key, so it can never equal an original that has one. A caller
  // that needs the key has to set it on the copy again.
  EXPECT_FALSE(userCopy->pushKeyIsSet());
  EXPECT_FALSE(userCopy->isEqual(*userCount));
  // The message is copied as well, not shared: it is another object with the same content, so a
  // change to one does not reach the other.
  EXPECT_NE(userCopy->msg().get(), full.get());
  EXPECT_TRUE(userCopy->msg()->isEqual(*full));

  // Copying an untouched user count marks msgType and msg as set although there was nothing to
  // copy. A set msg may therefore still be nil, and the flag alone is no reason to dereference it.
  auto bare = std::make_shared<QKLUserCount>()->copy();
  EXPECT_TRUE(bare->msgTypeIsSet());
  EXPECT_TRUE(bare->msgIsSet());
  EXPECT_EQ(bare->msg(), nullptr);
}

TEST(ConfigCatalogue, DefinitionConstants) {
  EXPECT_EQ(QKLQKLDefineConstants::ProtocolVersionNumber(), "1.9");

  auto grades = QKLQKLDefineConstants::T_GradeLevelName();
  // The size fits sixteen levels from 6 to 21 plus the entry 999999, which makes 17.
  EXPECT_EQ(grades->size(), 17u);
  EXPECT_EQ(grades->at(6), "小小班");
  EXPECT_EQ(grades->at(21), "高三");
  EXPECT_EQ(grades->at(999999), "所有年级");
  // The numbers just outside the named ones must have no entry. The lookup uses count because at
  // would throw on a missing key and the index operator would add one to the shared map.
  for (int32_t unnamed : {0, 5, 22, 999998}) EXPECT_EQ(grades->count(unnamed), 0u) << unnamed;

  auto keys = QKLQKLDefineConstants::pushKey();
  // This has to stop the test on a wrong size, since front and back are undefined on an empty list
  // and at throws past its end. The positions matter too: a key inserted near the front shifts the
  // ones checked at 8 and 18.
  ASSERT_EQ(keys->size(), 20u);
  EXPECT_EQ(keys->front(), "fineMicroLesson");
  EXPECT_EQ(keys->at(8), "selbrookStore");
  EXPECT_EQ(keys->at(18), "lesson.slbk");
  EXPECT_EQ(keys->back(), "lesson.pxjg");

  // Shared instances: a change is seen by later callers until the constants are built again.
  grades->erase(6);
  EXPECT_EQ(QKLQKLDefineConstants::T_GradeLevelName()->count(6), 0u);
  // Rebuilding also undoes the erase for tests that run later in the same process. Without it they
  // would find 16 grade names and no entry for 6.
  QKLQKLDefineConstants::initialize();
  EXPECT_EQ(QKLQKLDefineConstants::T_GradeLevelName()->at(6), "小小班");
}

TEST(ConfigCatalogue, DescriptionKeepsTheFieldNamesAsWritten) {
  auto plugin = std::make_shared<QKLPluginConfig>();
  plugin->setPushkey("k");
  plugin->setModuleid(12);
  std::string text = plugin->description();
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("QKLPluginConfig(", 0), 0u) << text;
  // The commas on both sides make sure that the whole field matches and not the end of a longer
  // name. Strings are printed in quotes, numbers such as moduleid below without them.
  EXPECT_NE(text.find(",pushkey:\"k\","), std::string::npos) << text;
  const std::string tail = ",moduleid:12)";
  // Compares the last 13 characters, which pins moduleid as the final field followed directly by
  // the closing bracket.
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

TEST(ConfigCatalogue, EveryStructRoundTrips) { qkl::test::checkCatalogue("config", 37); }

}  // namespace
