// Behaviour reports and configuration, exams, score summaries and usage statistics.

#include <gtest/gtest.h>

#include "CatalogueTesting.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/reports/ReportsTypes.h"

namespace {

using qkl::test::with;

// Names the vector itself. The setters take it inside a shared pointer, which is why the rows wrap
// it in make_shared.
template <class T>
using ListOf = std::vector<std::shared_ptr<T>>;

std::shared_ptr<QKLCommonPageContext> reportsCursor() { return QKLCommonPageContext::initWithMember("a", 7); }
// The bytes of reportsCursor inside a field: string "a" as field 1, 7 as field 2, then the
// cursor's own stop byte. Rows that use it add another 00 for the outer struct.
constexpr const char* kReportsCursor = "0b0001 00000001 61 0a0002 0000000000000007 00";

// Archives a struct into an empty archive object of its class and returns the keys that appear
// there. They come in the order of the archive's entries, which need not be that of the field ids.
std::vector<std::string> archiveKeys(const qkl::ProtocolStruct& s) {
  qkl::ArchiveValue coder = qkl::ArchiveValue::object(s.className());
  s.encodeWithCoder(coder);
  std::vector<std::string> keys;
  for (const auto& entry : coder.entries()) keys.push_back(entry.first);
  return keys;
}

TEST(ReportsCatalogue, EveryStructRoundTripsWithEveryFieldSet) {
  qkl::test::checkCatalogue("reports", 91);
}

TEST(ReportsCatalogue, GoldenBytes) {
  // The rows are compared byte for byte. A byte field (03) takes a single byte, so subject id 200
  // becomes c8; it is above 127 and must still be treated as unsigned.
  qkl::test::checkGoldenRows({
      // Behaviour reports and configuration
      {"report page request with nothing set", std::make_shared<QKLGetPerformanceReportReq>(), "00"},
      {"byte subject id above 127", with<QKLGetPerformanceReportReq>([](auto& r) { r.setSubjectId(200); }),
       "030002 c8 00"},
      {"report page with class and cursor",
       with<QKLGetPerformanceReportReq>([](auto& r) {
         // The class is field 1 and the cursor field 3; the subject id between them is unset and
         // leaves a gap.
         r.setClassId(3);
         r.setContext(reportsCursor());
       }),
       std::string("0a0001 0000000000000003 0c0003 ") + kReportsCursor + " 00"},
      {"no marks", with<QKLRecordPerformanceReportReq>([](auto& r) {
         // A request with an empty list is not the same as an empty request: it carries 0f0001 0c
         // 00000000 before the stop byte, and the list counts as present.
         r.setRecords(std::make_shared<ListOf<QKLPerformanceReportRecord>>());
       }),
       "0f0001 0c 00000000 00"},
      {"a mark made with empty icon addresses writes type and value only",
       QKLPerformanceReportValue::initWithType(1, 2, std::nullopt, std::nullopt), "030001 01 080002 00000002 00",
       std::nullopt, false},
      {"record comments: map of i64 to string",
       with<QKLRecord>([](auto& r) {
         // A map header names the key type 0a and the value type 0b, then gives the number of
         // entries. The single entry follows as the key 1 in eight bytes and "a" with its length
         // prefix.
         r.setComments(std::make_shared<std::map<int64_t, std::string>>(std::map<int64_t, std::string>{{1, "a"}}));
       }),
       "0d0006 0a 0b 00000001 0000000000000001 00000001 61 00"},
      {"configuration request as the profile manager sends it",
       std::make_shared<QKLGetPerformanceReportConfigReq>(), "00"},
      {"configuration keyed by a class id above 32 bits",
       with<QKLGetPerformanceReportConfigRsp>([](auto& r) {
         // The value of the map entry is a configuration whose only field is an empty subject
         // list. It contributes 0f0001 0c 00000000 and its own stop byte.
         auto config = with<QKLPerformanceReportConfig>(
             [](auto& c) { c.setSubjectList(std::make_shared<ListOf<QKLPerformanceReportSubject>>()); });
         // 4294967297 is 2^32 + 1, written as 0000000100000001. Were the key cut to 32 bits
         // anywhere, it would turn into 1 and the upper half of these bytes would be zero.
         r.setBehaviorConfigs(std::make_shared<std::map<int64_t, std::shared_ptr<QKLPerformanceReportConfig>>>(
             std::map<int64_t, std::shared_ptr<QKLPerformanceReportConfig>>{{4294967297, config}}));
       }),
       "0d0001 0a 0c 00000001 0000000100000001 0f0001 0c 00000000 00 00"},
      {"reqSeed false is written",
       with<QKLGetPerformanceReportConfigSubjectIdReq>([](auto& r) {
         // False is written because the field is set, as 020004 00. The last 00 is the stop byte,
         // not a part of the value.
         r.setClassId(1);
         r.setReqSeed(false);
       }),
       "0a0001 0000000000000001 020004 00 00"},
      {"configuration text without user", with<QKLSetPerformanceReportConfigJsonReq>([](auto& r) {
         r.setNewConfig("c");
         r.setClassId(2);
       }),
       "0b0001 00000001 63 0a0002 0000000000000002 00"},
      // Exams
      {"score configuration request", std::make_shared<QKLGetExamConfigReq>(), "00"},
      {"first exam summary page", std::make_shared<QKLGetExamSumReq>(), "00"},
      {"next exam summary page", with<QKLGetExamSumReq>([](auto& r) { r.setContext(reportsCursor()); }),
       std::string("0c0001 ") + kReportsCursor + " 00"},
      {"last exam summary page writes hasMore false",
       with<QKLGetExamSumRsp>([](auto& r) {
         // The last page must say false outright. hasMore is required, and leaving it out fails
         // validation, as the row without it in the validation test shows.
         r.setExamInfo(std::make_shared<ListOf<QKLExamInfo>>());
         r.setContext(reportsCursor());
         r.setHasMore(false);
       }),
       std::string("0f0001 0c 00000000 0c0002 ") + kReportsCursor + " 020003 00 00"},
      {"summary entry without text", with<QKLExamIdToData>([](auto& d) {
         // An i32 has four bytes, so -2 in two's complement is fffffffe.
         d.setActionId(1);
         d.setData(-2);
       }),
       "0a0001 0000000000000001 080002 fffffffe 00"},
      // Statistics
      {"chart series of doubles", with<QKLColumnData>([](auto& c) {
         // Doubles are written as big-endian IEEE 754 bits. 3 is 1.5 times 2, giving 4008 and
         // zeros, and 0.5 is 2 to the power of -1, giving 3fe0 and zeros. Both are exact in
         // binary, so no rounding can disturb the comparison.
         c.setData(std::make_shared<std::vector<double>>(std::vector<double>{3, 0.5}));
       }),
       "0f0001 04 00000002 4008000000000000 3fe0000000000000 00"},
      {"statistics request", std::make_shared<QKLGetHomeworkCountReq>(), "00"},
      {"statistics request with an empty reserve", with<QKLGetBehaviorCountReq>([](auto& r) { r.setReserve(""); }),
       "0b0001 00000000 00"},
      {"behaviour top-list row counts under homeworkCount",
       QKLBehaviorCountTeacherItem::initWithTeacherName("t", "2"), "0b0001 00000001 74 0b0002 00000001 32 00"},
      // Exam management and results
      {"teacher's classes", std::make_shared<QKLGetTeacherClassListReq>(), "00"},
      {"subjects", std::make_shared<QKLGetSubjectListReq>(), "00"},
      {"score report with its two required fields", with<QKLSendExamScoreReportReq>([](auto& r) {
         r.setExamUuId("u");
         r.setAction(1);
       }),
       "0b0001 00000001 75 0a0002 0000000000000001 00"},
      {"import with an empty class map", with<QKLImpExamScoreReq>([](auto& r) {
         // Even with no entries the map header keeps its key and value types, 0a 0b, ahead of the
         // count 00000000.
         r.setClassList(std::make_shared<std::map<int64_t, std::string>>());
       }),
       "0d0003 0a 0b 00000000 00"},
      {"pupil result with an empty score map", with<QKLStudentExamInfo>([](auto& s) {
         // Four fields with the ids 2, 4, 5 and 7. The score map is empty but set, so its header
         // 0a 0a and a zero count stand between the exam id and the total.
         s.setAccount("a");
         s.setExamId(1);
         s.setMapScore(std::make_shared<std::map<int64_t, int64_t>>());
         s.setTotalScore(9);
       }),
       "0b0002 00000001 61 0a0004 0000000000000001 0d0005 0a 0a 00000000 0a0007 0000000000000009 00"},
      {"exam not sent, with no classes", with<QKLTeacherExamInfo>([](auto& e) {
         // Neither an empty list nor false counts as absent. If the writer looked at the values
         // instead of the set flags, nothing but the stop byte would be left of this struct.
         e.setClassList(std::make_shared<ListOf<QKLClassInfo>>());
         e.setIsSend(false);
       }),
       "0f0004 0c 00000000 020005 00 00"},
  });
}

TEST(ReportsCatalogue, ReadingSkipsUnknownIdsAndWrongTypes) {
  // Each row decodes the bytes and names the struct that must result, so a field missing from that
  // struct is one the reader has to leave unset. In the second row 0c0005 00 is an empty struct in
  // the place of a list; it is dropped, and the title "t" behind it is still read.
  qkl::test::checkReadRows({
      {"byte 0xff reads as 255", "030001 ff 00", with<QKLPerformanceReportSubject>([](auto& s) { s.setSubjectId(255); })},
      {"report subjects not sent as a list", "0c0005 00 0b0002 00000001 74 00",
       with<QKLPerformanceReport>([](auto& r) { r.setTitle("t"); })},
      {"report page: unknown id and hasMore as i32", "080003 00000001 0b0009 00000000 080004 00000002 00",
       with<QKLGetPerformanceReportRsp>([](auto& r) { r.setPrivilegeStatus(2); })},
      {"configurations sent as a list", "0f0001 0c 00000000 00", std::make_shared<QKLGetPerformanceReportConfigRsp>()},
      {"empty configuration map is set", "0d0001 0a 0c 00000000 00",
       with<QKLGetPerformanceReportConfigRsp>([](auto& r) {
         // The map here is set and empty. In the row above, the same field id arrived as a list
         // (0f instead of 0d) and was skipped, so there the expected struct has no map at all.
         r.setBehaviorConfigs(std::make_shared<std::map<int64_t, std::shared_ptr<QKLPerformanceReportConfig>>>());
       })},
      {"overview classes sent as a list of ids", "0f0004 0a 00000000 00", std::make_shared<QKLOverViewExamRsp>()},
      {"pupil scores sent as a list", "0f0005 0a 00000000 00", std::make_shared<QKLStudentExamInfo>()},
      {"behaviour statistics: top list not a list, fields 8 and 9 unknown",
       "0b0006 00000000 0b0008 00000000 0b0009 00000000 0b0007 00000001 74 00",
       with<QKLBehaviorCount>([](auto& b) { b.setTopListTitle("t"); })},
      {"statistics reply: a list where a struct belongs", "0f0001 0c 00000000 00",
       std::make_shared<QKLGetHomeworkCountRsp>()},
      {"statistics list reply: a struct where a list belongs", "0c0001 00 00",
       std::make_shared<QKLGetBehaviorCountListRsp>()},
      {"empty reply skips whatever arrives", "0a0001 0000000000000005 0f0002 0c 00000000 00",
       std::make_shared<QKLRecordPerformanceCommentRsp>()},
  });
  EXPECT_EQ(QKLRecordPerformanceCommentRsp().hash(), 17u);
  EXPECT_EQ(QKLRecordPerformanceCommentRsp().description(), "QKLRecordPerformanceCommentRsp()");
}

TEST(ReportsCatalogue, Validation) {
  // Decoding accepts a field of the wrong type without an exception and leaves the map unset. The
  // gap is found only when the reply is validated, so a successful decode does not prove that a
  // message is complete.
  auto decodedConfigs = QKLGetPerformanceReportConfigRsp::decoded(qkl::test::bytesFromHex("0f0001 0c 00000000 00"));
  // Builds two replies that differ in maxScore alone, so the failing and the passing row show that
  // this one field decides.
  auto examTotals = [](bool withMax) {
    return with<QKLGetExamTotalInfoRsp>([&](auto& r) {
      r.setUserName("u");
      r.setClassName("c");
      r.setExamName("e");
      r.setTotalScore(1);
      r.setRank(2);
      r.setAvgScore(3);
      if (withMax) r.setMaxScore(4);
    });
  };
  // Used in two ways: by itself it fails for want of xLabels, yet as a member of the homework
  // statistics below it is accepted. Validation asks whether a member is set and does not descend
  // into it.
  auto chart = std::make_shared<QKLChart>();
  qkl::test::checkValidationRows({
      {"report page request", std::make_shared<QKLGetPerformanceReportReq>(), ""},
      {"marks", std::make_shared<QKLRecordPerformanceReportReq>(), "records"},
      {"record inside the request is not looked into", with<QKLRecordPerformanceReportReq>([](auto& r) {
         r.setRecords(std::make_shared<ListOf<QKLPerformanceReportRecord>>(
             ListOf<QKLPerformanceReportRecord>{std::make_shared<QKLPerformanceReportRecord>()}));
       }),
       ""},
      {"report pages by number", with<QKLGetPerformanceReportByPageReq>([](auto& r) { r.setPage(1); }), "pageSize"},
      {"report log needs all five", with<QKLGetAllPerformanceReportLogReq>([](auto& r) {
         // Four of the five required fields are set, which leaves pageSize as the only one to
         // report.
         r.setTeacherId(1);
         r.setStartTime(2);
         r.setEndTime(3);
         r.setPage(4);
       }),
       "pageSize"},
      {"comment deletion", with<QKLDeletePerformanceReportCommentReq>([](auto& r) {
         r.setRecordId(1);
         r.setStudentId(2);
       }),
       "createrId"},
      {"report without title", with<QKLPerformanceReport>([](auto& r) { r.setReportId(1); }), "title"},
      {"configurations decoded from a list", decodedConfigs, "behaviorConfigs"},
      {"configuration text without class", with<QKLSetPerformanceReportConfigJsonReq>([](auto& r) {
         // newConfig satisfies the first requirement, so the check moves on to classId. The user
         // is not reported, as it may be left out.
         r.setNewConfig("c");
       }),
       "classId"},
      {"subject id request", std::make_shared<QKLGetPerformanceReportConfigSubjectIdReq>(), "classId"},
      {"exam summary without isShow", QKLExamInfo::initWithExamId(1, "e", 2, std::make_shared<ListOf<QKLExamIdToData>>(), false),
       ""},
      {"empty exam summary", std::make_shared<QKLExamInfo>(), "examId"},
      {"summary page without hasMore", with<QKLGetExamSumRsp>([](auto& r) {
         // The list is empty, but it is set and so meets the requirement; the check gets as far as
         // hasMore.
         r.setExamInfo(std::make_shared<ListOf<QKLExamInfo>>());
         r.setContext(reportsCursor());
       }),
       "hasMore"},
      {"exam totals without maxScore", examTotals(false), "maxScore"},
      {"exam totals with fields 1 to 7", examTotals(true), ""},
      {"exam detail", with<QKLGetExamDetailRsp>([](auto& r) {
         r.setUserName("u");
         r.setExamName("e");
       }),
       "subjetInfo"},
      {"exam totals request", std::make_shared<QKLGetExamTotalInfoReq>(), "examId"},
      {"chart with labels only",
       with<QKLChart>([](auto& c) { c.setXLabels(std::make_shared<std::vector<std::string>>()); }), ""},
      {"chart without labels", chart, "xLabels"},
      {"homework statistics without charts and top list", with<QKLHomeworkCount>([](auto& h) {
         // All four texts are present, and the first missing chart is reported. The other charts
         // and the top list are missing too, but a failure names only one field.
         h.setTime("t");
         h.setClassCount("1");
         h.setTeacherCount("2");
         h.setHomeworkCount("3");
       }),
       "classChart"},
      {"homework statistics without top-list title", with<QKLHomeworkCount>([&](auto& h) {
         // Completes the set from the row above, so that the title of the top list is still unset
         // and validation passes: the title is optional.
         h.setTime("t");
         h.setClassCount("1");
         h.setTeacherCount("2");
         h.setHomeworkCount("3");
         h.setClassChart(chart);
         h.setTeacherChart(chart);
         h.setHomeworkChart(chart);
         // An empty top list is enough, because what counts is that the field is set.
         h.setTopList(std::make_shared<ListOf<QKLHomeworkCountTeacherItem>>());
       }),
       ""},
      {"statistics reply", std::make_shared<QKLGetBehaviorCountListRsp>(), "behaviorCountList"},
      {"pupil: userId is optional", std::make_shared<QKLStudentInfo>(), "account"},
      {"pupil result", std::make_shared<QKLStudentExamInfo>(), "account"},
      {"top three without avatar", with<QKLTop3Award>([](auto& t) {
         t.setName("n");
         t.setScore(1);
       }),
       "avatar"},
      {"chart detail without class", with<QKLSearchExamDetailChartReq>([](auto& r) {
         // classId is the only required field left out. The next row supplies it and passes.
         r.setClassName("c");
         r.setExamId(1);
         r.setExamName("e");
       }),
       "classId"},
      {"chart detail without exam time", with<QKLSearchExamDetailChartReq>([](auto& r) {
         // Everything except the exam time, which shows that the time is optional.
         r.setClassId(1);
         r.setClassName("c");
         r.setExamId(1);
         r.setExamName("e");
       }),
       ""},
      {"a required list set to nothing counts as set", with<QKLImpExamScoreReq>([](auto& r) {
         // The check reads the set flags and not the pointers, so nil satisfies it. Code that
         // receives a validated request still has to test these lists before using them.
         r.setExamId(1);
         r.setExamName("e");
         r.setClassList(nullptr);
         r.setSubjectList(nullptr);
         r.setStudentList(nullptr);
       }),
       ""},
      {"report by address", std::make_shared<QKLXJSendExamReportReq>(), "url"},
  });
}

TEST(ReportsCatalogue, StoredConfigurationsKeepTheirFlags) {
  auto value = QKLPerformanceReportValue::initWithType(1, 0, "http://op", "http://show");
  // Only three fields of the subject are set. The others are left alone so that the checks after
  // the restore can see whether their flags stay down.
  auto subject = with<QKLPerformanceReportSubject>([&](auto& s) {
    s.setSubjectId(3);
    s.setSupportValues(std::make_shared<ListOf<QKLPerformanceReportValue>>(ListOf<QKLPerformanceReportValue>{value}));
    s.setSubjectName("纪律");
  });
  // The same value object stands in the subject's list and in the configuration itself, so the
  // archive meets it at two depths.
  auto config = QKLPerformanceReportConfig::initWithSubjectList(
      std::make_shared<ListOf<QKLPerformanceReportSubject>>(ListOf<QKLPerformanceReportSubject>{subject}), value);
  auto restored = qkl::unarchive<std::shared_ptr<QKLPerformanceReportConfig>>(qkl::archivedDataOf(config));
  ASSERT_TRUE(restored.has_value() && *restored != nullptr);
  EXPECT_TRUE((*restored)->isEqual(*config));
  // Flags must survive at depth as well: the subject inside the restored list has no values and no
  // 64-bit id, because neither was set before archiving.
  EXPECT_FALSE((*restored)->subjectList()->at(0)->valuesIsSet());
  EXPECT_FALSE((*restored)->subjectList()->at(0)->subjectId64IsSet());

  // A set, empty icon address and an unset one differ.
  auto withEmptyIcon = QKLPerformanceReportValue::initWithType(1, 2, "", std::nullopt);
  // Repeats by hand what the init does, except for the first address. The init marks its nil last
  // argument as set, so the presentation address is set to nil here too; the one remaining
  // difference is an address set to "" against one never set.
  auto withoutIcon = with<QKLPerformanceReportValue>([](auto& v) {
    v.setType(1);
    v.setValue(2);
    v.setIconPresentationURL(std::nullopt);
  });
  EXPECT_FALSE(withEmptyIcon->isEqual(*withoutIcon));

  // The stored score configuration and statistics rows keep their field names as keys.
  EXPECT_EQ(archiveKeys(*QKLExamConfig::initWithActionId(1, "语文")), (std::vector<std::string>{"actionId", "value"}));
  // homeworkCount comes first although teacherName is field 1 on the wire, so this pins the order
  // of the archive's entries. Data already stored depends on these keys, and renaming one would
  // leave it unreadable under the new name.
  EXPECT_EQ(archiveKeys(*QKLBehaviorCountTeacherItem::initWithTeacherName("t", "2")),
            (std::vector<std::string>{"homeworkCount", "teacherName"}));
}

TEST(ReportsCatalogue, RequestNames) {
  // The command name drops both QKL and XJ, while the response class below keeps its full name.
  // For the other two requests QKL alone is dropped.
  EXPECT_EQ(QKLXJSendExamReportReq().command(), "SendExamReportReq");
  // className returns a C string, so the text has to be compared; a plain equality check would
  // compare addresses.
  EXPECT_STREQ(QKLXJSendExamReportReq().newResponse()->className(), "QKLXJSendExamReportRsp");
  EXPECT_EQ(QKLOverViewExamReq().command(), "OverViewExamReq");
  EXPECT_EQ(QKLGetBehaviorCountReq().command(), "GetBehaviorCountReq");
}

}  // namespace
