// The behaviour reports of the development server: who sees which reports, the refusals of the
// recordings the client only hides its button for, and the score report page, which answers from
// the session of the token the client hands it.

#include "devserver/reports/ReportsService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "devserver/web/WebPageServer.h"

namespace qkl::devserver {
namespace {

// Asks the reports service as each kind of user and compares what is listed, refused or locked,
// then records marks and reads them back, both from the store and from the report page. The score
// report is tested over HTTP: a WebPageServer passes token, user id and exam id to the service,
// which judges by the token's session. The fixture's helpers build the requests, and state such as
// an opened service or stored marks lasts for one test. A final test, without the fixture, matches
// the configured icon addresses with the icons the server lists.
constexpr int64_t kReportsTeacher = 20001;
constexpr int64_t kParentOfTeacher = 20002;
constexpr int64_t kReportsStaff = 20003;
constexpr int64_t kParentLi = 20011;
constexpr int64_t kPupilZhang = 20021;
constexpr int64_t kVisitor = 20031;

// Holds a server and a reports service built on it, in that order, since the service takes the
// server in its constructor.
class ReportsServiceTest : public ::testing::Test {
 protected:
  ReportsServiceTest() : server_(MessageServer::Options{}), service_(server_, {}) {}

  MessageServer::ServiceReply reports(int64_t userId, int64_t classId) {
    QKLGetPerformanceReportReq request;
    request.setClassId(classId);
    return service_.handle("GetPerformanceReportReq", request.encode(), userId);
  }
  // A subject has two ids, one of 8 bits and one of 64. An id of 300 does not fit in 8 bits and is
  // cut to 300 - 256 = 44, so callers pass 44 together with 300. A subject64 of 0 leaves the wide
  // field unset, as for a subject whose id fits.
  static std::shared_ptr<QKLPerformanceReportRecord> mark(int64_t pupil, int subject8, int64_t subject64, int type, int count) {
    auto value = std::make_shared<QKLPerformanceReportValue>();
    value->setType(static_cast<uint8_t>(type));
    value->setValue(count);
    auto record = std::make_shared<QKLPerformanceReportRecord>();
    record->setReportValue(value);
    record->setSubjectId(static_cast<uint8_t>(subject8));
    if (subject64) record->setSubjectId64(subject64);
    record->setStudentId(pupil);
    return record;
  }
  MessageServer::ServiceReply record(int64_t userId, std::vector<std::shared_ptr<QKLPerformanceReportRecord>> records,
                                     int64_t insteadOf = 0) {
    QKLRecordPerformanceReportReq request;
    request.setRecords(std::make_shared<std::vector<std::shared_ptr<QKLPerformanceReportRecord>>>(std::move(records)));
    // 0 means that nobody is named, and the field is then left out of the request.
    if (insteadOf) request.setInsteadOfUserId(insteadOf);
    return service_.handle("RecordPerformanceReportReq", request.encode(), userId);
  }

  MessageServer server_;
  ReportsService service_;
};

TEST_F(ReportsServiceTest, EachRoleSeesWhatItMay) {
  struct Case {
    int64_t user, classId;
    int32_t code;
    std::vector<int64_t> pupils;
  };
  // The pupils are listed in the order expected. An empty list with code 0 is the locked page,
  // while a refusal has a code of its own.
  const Case cases[] = {
      {kReportsTeacher, 301, 0, {40001, 40002}},
      {kReportsTeacher, 999, ReportsService::kRefused, {}},
      {kReportsStaff, 302, 0, {40003}},
      {kParentLi, 301, 0, {}},  // not opened: the page is there, its reports hidden
      {kParentOfTeacher, 302, 0, {40003}},
      {kParentOfTeacher, 301, ReportsService::kRefused, {}},
      {kPupilZhang, 301, 0, {40001}},
      {kVisitor, 301, ReportsService::kRefused, {}},
  };
  for (const auto& c : cases) {
    auto reply = reports(c.user, c.classId);
    EXPECT_EQ(reply.code, c.code) << c.user << " " << c.classId;
    if (reply.code != 0) {
      EXPECT_FALSE(reply.message.empty());
      continue;
    }
    auto page = std::dynamic_pointer_cast<QKLGetPerformanceReportRsp>(reply.body);
    ASSERT_TRUE(page);
    std::vector<int64_t> pupils;
    // Status 1 is the locked page. Its reports are not read, so pupils stays empty, as the row for
    // kParentLi expects.
    if (page->privilegeStatus() != 1) {
      for (const auto& r : *page->reports()) pupils.push_back(r->student()->studentId());
    }
    EXPECT_EQ(pupils, c.pupils) << c.user;
  }
  auto locked = std::dynamic_pointer_cast<QKLGetPerformanceReportRsp>(reports(kParentLi, 301).body);
  EXPECT_EQ(locked->privilegeStatus(), 1);
  EXPECT_EQ(locked->buyUrl()->rfind("https://", 0), 0u);
  // Comes after the table, which needs this parent still locked.
  service_.openService(kParentLi);
  EXPECT_EQ(std::dynamic_pointer_cast<QKLGetPerformanceReportRsp>(reports(kParentLi, 301).body)->privilegeStatus(), 0);
  auto tipped = std::dynamic_pointer_cast<QKLGetPerformanceReportRsp>(reports(kPupilZhang, 301).body);
  // Status 2 still shows the reports, as the table has checked for this pupil, but adds a tip with
  // an address.
  EXPECT_EQ(tipped->privilegeStatus(), 2);
  EXPECT_TRUE(tipped->tip() && tipped->tip()->url());
}

TEST_F(ReportsServiceTest, RecordsAreCheckedWholeAndStoredOnlyWhenAllPass) {
  // Later checks compare with this count, so they hold whatever marks the demo data starts with.
  const int32_t before = service_.marks(40001, 300, 1);
  struct Case {
    const char* name;
    int64_t user;
    std::vector<std::shared_ptr<QKLPerformanceReportRecord>> records;
    int64_t insteadOf;
  };
  // Each row departs from an acceptable request in one respect. In the third, the first record is
  // good and only pupil 49999 is wrong, so the count checked afterwards shows that the good one
  // was not stored alone. In the fourth, 44 without the wide id no longer means subject 300.
  const Case refusals[] = {
      {"a parent", kParentLi, {mark(40001, 44, 300, 1, 1)}, 0},
      {"another user's name", kReportsTeacher, {mark(40001, 44, 300, 1, 1)}, kParentLi},
      {"a pupil of no class of his", kReportsTeacher, {mark(40001, 44, 300, 1, 1), mark(49999, 44, 300, 1, 1)}, 0},
      {"the 8-bit id alone names another subject", kReportsTeacher, {mark(40001, 44, 0, 1, 1)}, 0},
      {"an unsupported type", kReportsTeacher, {mark(40001, 44, 300, 0, 1)}, 0},
      {"a count of 0", kReportsTeacher, {mark(40001, 44, 300, 1, 0)}, 0},
      {"a count of 100", kReportsTeacher, {mark(40001, 44, 300, 1, 100)}, 0},
      {"nothing", kReportsTeacher, {}, 0},
  };
  for (const auto& c : refusals) {
    auto reply = record(c.user, c.records, c.insteadOf);
    EXPECT_EQ(reply.code, ReportsService::kRefused) << c.name;
    EXPECT_FALSE(reply.message.empty()) << c.name;
  }
  EXPECT_EQ(service_.marks(40001, 300, 1), before) << "a refused request stores nothing";

  // Naming oneself is accepted, unlike naming another user. The second record uses type 0, refused
  // above for subject 300 but allowed for subject 1, so the types depend on the subject. Its small
  // id needs no wide one.
  auto accepted = record(kReportsTeacher, {mark(40001, 44, 300, 1, 2), mark(40002, 1, 0, 0, 1)}, kReportsTeacher);
  EXPECT_EQ(accepted.code, 0) << accepted.message;
  // The count of the record is added, here 2, and not 1 for the record itself.
  EXPECT_EQ(service_.marks(40001, 300, 1), before + 2);
  auto page = std::dynamic_pointer_cast<QKLGetPerformanceReportRsp>(reports(kReportsTeacher, 301).body);
  // Refers into the reply, so page must live as long as subjects is used. Index 0 is pupil 40001,
  // the first of class 301.
  const auto& subjects = *page->reports()->at(0)->subjects();
  const auto polite = std::find_if(subjects.begin(), subjects.end(), [](const auto& s) { return s->subjectId64() == 300; });
  ASSERT_NE(polite, subjects.end());
  EXPECT_EQ((*polite)->values()->at(0)->value(), before + 2);
}

TEST_F(ReportsServiceTest, TheScoreReportPageShowsOnlyTheExamOfTheSessionsPupil) {
  WebPageServer web;
  // The page server knows nothing of sessions; it hands over the three form values as text, and
  // the service decides.
  web.setScoreReportSource([this](const std::string& token, const std::string& userId, const std::string& examId) {
    return service_.scoreReportPage(token, userId, examId);
  });
  const int port = web.listenHttp();
  ASSERT_NE(port, 0);
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(20));

  // The page itself is served without a token and holds no scores; the data comes from the
  // separate post further down.
  auto page = client.Get("/project/report.php?examId=4000201&userId=40002");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("getUserToken"), std::string::npos) << "the page asks the client for the token";

  const std::string parent = server_.grantSession(kParentLi, 1);
  const std::string pupil = server_.grantSession(kPupilZhang, 2);
  const std::string teacher = server_.grantSession(kReportsTeacher, 3);
  // An exam id is the pupil id times 100 plus a number: 40001 * 100 + 1 = 4000101. The id 4000201
  // used for the parent's child is thus exam 1 of pupil 40002.
  const std::string zhangsExam = std::to_string(40001 * 100 + 1);
  struct Case {
    const char* name;
    std::string token, userId, examId;
    bool shown;
    const char* text;
  };
  // The parent names her child's pupil id, while the pupil names his own user id, 20021. The two
  // rows with Zhang's exam differ only in the id given: with 40001 the pupil is refused, with
  // 40002 the pupil is allowed but has no such exam.
  const Case cases[] = {
      {"a parent, her child's exam", parent, "40002", "4000201", true, "期末考试\n总分："},
      {"a pupil, his own exam", pupil, "20021", zhangsExam, true, "期末考试\n总分："},
      {"a parent asking with another pupil's id", parent, "40001", zhangsExam, false, "无权查看该学生的成绩"},
      {"a parent asking another pupil's exam", parent, "40002", zhangsExam, false, "没有这次考试的成绩"},
      {"a teacher", teacher, "40001", zhangsExam, false, "请以家长或学生身份登录后查看"},
      {"an unknown token", "no-such-token", "40002", "4000201", false, "登录已失效，请重新登录"},
      {"an exam id that is no number", parent, "40002", "4000201x", false, "地址不完整"},
      {"no token", "", "40002", "4000201", false, "请在客户端内打开"},
  };
  for (const auto& c : cases) {
    // Sent as a form body, so the token does not become part of the address.
    httplib::Params form{{"token", c.token}, {"userId", c.userId}, {"examId", c.examId}};
    auto reply = client.Post("/project/report.json", form);
    ASSERT_TRUE(reply) << c.name;
    // With exceptions turned off, a body that is not JSON gives a discarded value, which the
    // is_object check reports together with the text.
    const auto answer = nlohmann::json::parse(reply->body, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << c.name << ": " << reply->body;
    // The default is the opposite of what is expected, so an answer without "ok" fails in either
    // case.
    EXPECT_EQ(answer.value("ok", !c.shown), c.shown) << c.name;
    // Only the beginning is compared, because the total score follows the expected text.
    EXPECT_EQ(answer.value("text", std::string()).rfind(c.text, 0), 0u) << c.name << ": " << answer.value("text", std::string());
  }
  for (const std::string& request : web.requests()) {
    EXPECT_EQ(request.find(parent), std::string::npos) << "a token in a recorded address: " << request;
  }
}

// Every icon a behaviour configuration names lies under the icon base by a name the server
// draws at start, with the kind it stands for.
TEST(DemoBehaviourIconsTest, EveryConfiguredIconIsOneTheServerDraws) {
  MessageServer::Options options;
  // The same address is written out again in kindOf below; the two must stay equal or no icon
  // matches.
  options.behaviourIconBase = "http://qkl-images.localhost:8082/demo/behaviour/";
  MessageServer server(options);
  ASSERT_TRUE(server.isLoaded());
  const auto icons = server.data().behaviourIcons();
  // Gives the kind of the icon whose name is exactly the rest of the address after the base. An
  // address outside the base, or a name the server does not list, gives nullopt.
  auto kindOf = [&icons](const std::string& url) -> std::optional<int> {
    const std::string& base = "http://qkl-images.localhost:8082/demo/behaviour/";
    if (url.rfind(base, 0) != 0) return std::nullopt;
    for (const auto& [name, kind] : icons) {
      if (name == url.substr(base.size())) return kind;
    }
    return std::nullopt;
  };
  int checked = 0;
  for (const auto& [classId, config] : server.data().behaviourConfigs(20001)) {
    ASSERT_TRUE(config->subjectList());
    for (const auto& subject : *config->subjectList()) {
      for (const auto& value : *subject->supportValues()) {
        // An empty optional never equals a value, so an address that is unset or unknown fails
        // just like one of the wrong kind.
        EXPECT_EQ(kindOf(value->iconPresentationURL().value_or("")), value->type()) << value->iconPresentationURL().value_or("");
        EXPECT_EQ(kindOf(value->iconOperationURL().value_or("")), value->type()) << value->iconOperationURL().value_or("");
        checked += 2;
      }
    }
    // The default icon only has to be a listed one; its kind is not compared.
    EXPECT_TRUE(kindOf(config->defaultOperationType()->iconPresentationURL().value_or("")));
  }
  // Without any configuration the loops would pass without checking an icon, so at least one must
  // have been counted.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace qkl::devserver
