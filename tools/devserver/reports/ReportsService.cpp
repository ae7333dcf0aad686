/*
 * Answers requests for behaviour reports, exam results and usage statistics from demo data. The
 * constructor fills `marks_`; `reports` reads those marks and `record` adds to them, so a recorded
 * mark shows in the next report. Exams are computed from the pupil's id on each call and the
 * statistics are fixed figures, so neither is stored. `handle` dispatches by request name, and
 * each method checks the user's role before it replies. After construction, `marks_`, `opened_`
 * and `lastRecorded_` are used under `mutex_`.
 */
#include "devserver/reports/ReportsService.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace qkl::devserver {

namespace {

constexpr int64_t kTeacher = 20001;
constexpr int64_t kParentLi = 20011;
constexpr int64_t kPupilZhang = 20021;

// The first demo comment and report, two weeks before the server started (the second comment a
// week later, the exams three weeks apart before it): the dates read as recent ones.
int64_t firstComment() {
  // Set on the first call and then kept, so comments and exams carry the same dates in each later
  // reply. 14 * 86400 seconds are 14 days.
  static const int64_t first =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() -
      14 * 86400;
  return first;
}

MessageServer::ServiceReply refused(const std::string& message) { return {ReportsService::kRefused, message, nullptr}; }

template <class T>
std::shared_ptr<std::vector<T>> listOf(std::vector<T> items) {
  return std::make_shared<std::vector<T>>(std::move(items));
}

// An unknown class or one without a pupil list gives an empty list, so callers can loop without a
// null check.
std::vector<std::shared_ptr<QKLStudent>> pupilsOf(const DemoData& data, int64_t classId) {
  auto info = data.classInfo(classId, true);
  return info && info->students() ? *info->students() : std::vector<std::shared_ptr<QKLStudent>>{};
}

// Finds the configured subject a record means, or null. On both sides the 64-bit id counts when it
// is 1 or more, otherwise the short id. A subject with short id 5 and 64-bit id 70 is thus found
// by 70, not by 5. The returned pointer belongs to `config`, which must outlive its use.
const QKLPerformanceReportSubject* configured(const QKLPerformanceReportConfig* config, const QKLPerformanceReportRecord& record) {
  if (!config || !config->subjectList()) return nullptr;
  const int64_t wanted = record.subjectId64IsSet() && record.subjectId64() >= 1 ? record.subjectId64() : record.subjectId();
  for (const auto& subject : *config->subjectList()) {
    const int64_t id = subject->subjectId64() >= 1 ? subject->subjectId64() : subject->subjectId();
    if (id == wanted) return subject.get();
  }
  return nullptr;
}

// The subject id used in the keys of `marks_`. The constructor, `reportFor` and `record` all build
// their keys with it; a different choice in one of them would make marks written there invisible
// to the others.
int64_t idOf(const QKLPerformanceReportSubject& subject) {
  return subject.subjectId64() >= 1 ? subject.subjectId64() : subject.subjectId();
}

}  // namespace

ReportsService::ReportsService(const MessageServer& server, Options options) : server_(server), options_(std::move(options)) {
  // Without demo data there is nothing to seed, and `handle` refuses each request for the same
  // reason.
  if (!server_.isLoaded()) return;
  // Weeks of marks: every pupil of the teacher's classes has a few of each kind on each subject.
  const auto configs = server_.data().behaviourConfigs(kTeacher);
  for (const auto& [classId, config] : configs) {
    int64_t n = 0;
    for (const auto& pupil : pupilsOf(server_.data(), classId)) {
      ++n;
      for (const auto& subject : *config->subjectList()) {
        if (!subject->supportValues()) continue;
        int k = 0;
        for (const auto& value : *subject->supportValues()) {
          // A repeatable figure from 0 to 6: `n` counts pupils from 1 within the class, and `k`
          // restarts at 0 for each subject. The second pupil's third value gets (2 * 3 + 2 * 5) %
          // 7 = 2.
          marks_[{pupil->studentId(), idOf(*subject), value->type()}] = static_cast<int32_t>((n * 3 + k++ * 5) % 7);
        }
      }
    }
  }
}

// Keep this list in step with `handle`: a name missing here is not passed on by `asService`, and a
// name listed here but not handled there ends in the refusal for unsupported requests.
bool ReportsService::serves(const std::string& name) {
  return name == "GetPerformanceReportReq" || name == "RecordPerformanceReportReq" || name == "GetExamSumReq" ||
         name == "GetBehaviorCountReq" || name == "GetBehaviorCountListReq" || name == "GetHomeworkCountReq" ||
         name == "GetHomeworkCountListReq";
}

MessageServer::ServiceReply ReportsService::handle(const std::string& name, const std::string& body, int64_t userId) {
  if (!server_.isLoaded()) return refused("服务暂不可用");
  if (name == "GetPerformanceReportReq") return reports(*MessageServer::decodeRequest<QKLGetPerformanceReportReq>(body), userId);
  if (name == "RecordPerformanceReportReq") {
    return record(*MessageServer::decodeRequest<QKLRecordPerformanceReportReq>(body), userId);
  }
  if (name == "GetExamSumReq") return examSums(*MessageServer::decodeRequest<QKLGetExamSumReq>(body), userId);
  // The four statistics requests are told apart by name alone; their bodies are not decoded, so
  // parameters in them have no effect.
  if (name == "GetBehaviorCountReq" || name == "GetBehaviorCountListReq" || name == "GetHomeworkCountReq" ||
      name == "GetHomeworkCountListReq") {
    return statistics(name, userId);
  }
  return refused("不支持的请求");
}

namespace {

// Without a title the field stays unset rather than becoming an empty string.
std::shared_ptr<QKLColumnData> column(std::vector<double> values, std::optional<std::string> title) {
  auto made = std::make_shared<QKLColumnData>();
  made->setData(listOf(std::move(values)));
  if (title) made->setTitle(*title);
  return made;
}

// Sets just the parts it is given: nullopt labels or a null column leave that field unset, which
// is how `statistics` leaves out the x labels or last week's column.
std::shared_ptr<QKLChart> chart(std::optional<std::vector<std::string>> labels, std::string title,
                                std::shared_ptr<QKLColumnData> data1, std::shared_ptr<QKLColumnData> data2) {
  auto made = std::make_shared<QKLChart>(kNoDefaults);
  if (labels) made->setXLabels(listOf(std::move(*labels)));
  made->setTitle(std::move(title));
  if (data1) made->setData1(std::move(data1));
  if (data2) made->setData2(std::move(data2));
  return made;
}

}  // namespace

// Picks the reply by name, after checking that the user is staff (role 3) of the school the demo
// teacher belongs to. Three names have their own branch and the last part answers what remains, so
// a new statistics name needs a branch of its own or it gets the behaviour list.
MessageServer::ServiceReply ReportsService::statistics(const std::string& name, int64_t userId) const {
  const auto user = server_.userInfo(userId);
  // School staff of this school only.
  if (!user || user->role() != 3 || user->schoolId() != server_.data().userInfo(kTeacher)->schoolId()) return refused("只有学校管理员可以查看使用统计");
  // Seven labels for the seven values of each column below. Values are tied to days by position,
  // so both must change together.
  const std::vector<std::string> days = {"12/08", "12/09", "12/10", "12/11", "12/12", "12/13", "12/14"};
  const std::string time = "2026年12月15日";
  if (name == "GetBehaviorCountReq") {
    auto count = std::make_shared<QKLBehaviorCount>();
    count->setTime(time);
    count->setClassCount("2");
    count->setTeacherCount("1");
    // The class chart names no x labels: the client draws the weekdays.
    count->setClassChart(chart(std::nullopt, "使用班级数", column({1, 2, 2, 1, 2, 0, 0}, "本周"), column({2, 1, 1, 2, 1, 0, 0}, "上周")));
    count->setTeacherChart(chart(days, "使用老师数", column({1, 1, 0, 1, 1, 0, 0}, "本周"), column({0, 1, 1, 1, 0, 0, 0}, "上周")));
    std::vector<std::shared_ptr<QKLBehaviorCountTeacherItem>> top;
    for (const auto& [teacher, n] : std::vector<std::pair<std::string, std::string>>{{"王老师", "5"}, {"李老师", "3"}}) {
      auto item = std::make_shared<QKLBehaviorCountTeacherItem>();
      item->setTeacherName(teacher);
      item->setHomeworkCount(n);
      top.push_back(std::move(item));
    }
    count->setTopList(listOf(std::move(top)));
    count->setTopListTitle(std::string("本周使用天数排行"));
    auto reply = std::make_shared<QKLGetBehaviorCountRsp>();
    reply->setBehaviorCount(count);
    return {0, "", reply};
  }
  if (name == "GetHomeworkCountReq") {
    auto count = std::make_shared<QKLHomeworkCount>();
    count->setTime(time);
    count->setClassCount("5");
    count->setTeacherCount("3");
    count->setHomeworkCount("12");
    count->setClassChart(chart(days, "布置班级数", column({3, 5, 4, 2, 5, 0, 0}, "本周"), column({4, 4, 3, 5, 2, 0, 0}, "上周")));
    // The teacher chart has no last week.
    count->setTeacherChart(chart(days, "布置老师数", column({2, 3, 3, 1, 3, 0, 0}, std::nullopt), nullptr));
    count->setHomeworkChart(chart(std::nullopt, "布置作业量", column({8, 12, 9, 4, 11, 0, 0}, "本周"), column({10, 9, 7, 12, 5, 0, 0}, "上周")));
    std::vector<std::shared_ptr<QKLHomeworkCountTeacherItem>> top;
    for (const auto& [teacher, n] : std::vector<std::pair<std::string, std::string>>{{"王老师", "7"}, {"李老师", "3"}, {"赵老师", "2"}}) {
      auto item = std::make_shared<QKLHomeworkCountTeacherItem>();
      item->setTeacherName(teacher);
      item->setHomeworkCount(n);
      top.push_back(std::move(item));
    }
    count->setTopList(listOf(std::move(top)));
    count->setTopListTitle(std::string("本周布置作业排行"));
    auto reply = std::make_shared<QKLGetHomeworkCountRsp>();
    reply->setHomeworkCount(count);
    return {0, "", reply};
  }
  if (name == "GetHomeworkCountListReq") {
    std::vector<std::shared_ptr<QKLHomeworkCountListItem>> rows;
    for (const auto& [id, className, n] : std::vector<std::tuple<int64_t, std::string, std::string>>{
             {301, "三年级一班", "7"}, {302, "三年级二班", "0"}}) {
      auto row = std::make_shared<QKLHomeworkCountListItem>();
      row->setClassId(id);
      row->setClassName(className);
      row->setHomeworkCount(n);
      rows.push_back(std::move(row));
    }
    auto reply = std::make_shared<QKLGetHomeworkCountListRsp>();
    reply->setHomeworkCountList(listOf(std::move(rows)));
    return {0, "", reply};
  }
  // Reached for "GetBehaviorCountListReq", the one name `handle` passes in that has no branch
  // above. A class with a count of "0" still gets its row.
  std::vector<std::shared_ptr<QKLBehaviorCountListItem>> rows;
  for (const auto& [id, className, n] : std::vector<std::tuple<int64_t, std::string, std::string>>{
           {301, "三年级一班", "4"}, {302, "三年级二班", "0"}}) {
    auto row = std::make_shared<QKLBehaviorCountListItem>();
    row->setClassId(id);
    row->setClassName(className);
    row->setBehaviorCount(n);
    rows.push_back(std::move(row));
  }
  auto reply = std::make_shared<QKLGetBehaviorCountListRsp>();
  reply->setBehaviorCountList(listOf(std::move(rows)));
  return {0, "", reply};
}

// Finds the pupil whose results a session may see. For a parent (role 0) that is the first of
// their pupil ids. For a pupil (role 2) it is the first pupil in their classes whose name equals
// the user's nickname, so changing one name without the other loses the match. Other roles get
// nullopt, which the callers turn into a refusal.
std::optional<int64_t> ReportsService::pupilOfSession(int64_t userId) const {
  const DemoData& data = server_.data();
  const auto user = server_.userInfo(userId);
  const DemoData::User* demo = data.user(userId);
  if (!user || !demo) return std::nullopt;
  if (user->role() == 0) {
    if (demo->pupilIds.empty()) return std::nullopt;
    return demo->pupilIds.front();
  }
  if (user->role() != 2) return std::nullopt;
  for (int64_t classId : demo->classIds) {
    for (const auto& pupil : pupilsOf(data, classId)) {
      if (pupil->studentName() == user->nickName()) return pupil->studentId();
    }
  }
  return std::nullopt;
}

// Depends on the pupil's id and the exam's index alone, so the list page and the score page agree
// without sharing state. `kExamCount` must not exceed the seven entries of `names`, which is
// indexed without a check.
std::vector<std::shared_ptr<QKLExamInfo>> ReportsService::examsOf(int64_t pupilId) {
  // Seven exams, newest first: the total and the class rank, every second one with the grade
  // rank, one with an entry the score configuration does not label; the last two without a page.
  const char* const names[] = {"期末考试", "第三次月考", "期中考试", "第二次月考", "第一次月考", "开学摸底考试", "暑期测验"};
  std::vector<std::shared_ptr<QKLExamInfo>> exams;
  for (int i = 0; i < kExamCount; ++i) {
    auto exam = std::make_shared<QKLExamInfo>();
    // Pupil 12 gets exam ids 1201 to 1207. The factor 100 keeps the ids of different pupils apart
    // while there are fewer than 100 exams each.
    exam->setExamId(pupilId * 100 + i + 1);
    exam->setExamName(names[i]);
    // Index 0 falls on the date of the first comment, index 2 lies 42 days before it.
    exam->setCreateTime(firstComment() - i * 86400 * 21);
    std::vector<std::shared_ptr<QKLExamIdToData>> entries;
    auto entry = [&entries](int64_t actionId, int32_t value) {
      auto made = std::make_shared<QKLExamIdToData>();
      made->setActionId(actionId);
      made->setData(value);
      made->setStrData(std::to_string(value));
      entries.push_back(std::move(made));
    };
    // Worked through for pupil 12: at index 1 the total is 560 - 7 - 2 = 551 and the class rank is
    // 3 + 13 % 9 = 7. At index 2 the grade rank is 20 + (14 + 12) % 40 = 46.
    entry(1, static_cast<int32_t>(560 - i * 7 - pupilId % 10));
    entry(2, static_cast<int32_t>(3 + (i + pupilId) % 9));
    if (i % 2 == 0) entry(3, static_cast<int32_t>(20 + (i * 7 + pupilId) % 40));
    if (i == 1) entry(99, 1);
    exam->setInfolist(listOf(std::move(entries)));
    // With seven exams, indexes 0 to 4 are shown with a page, and 5 and 6 are not.
    exam->setIsShow(i < kExamCount - 2);
    exams.push_back(std::move(exam));
  }
  return exams;
}

// Gives {true, text}, or {false, message} when refused. The results come from the pupil of the
// session, while the `userId` argument is merely compared with the id expected for that session.
std::pair<bool, std::string> ReportsService::scoreReportText(int64_t sessionUser, int64_t userId, int64_t examId) const {
  if (!server_.isLoaded()) return {false, "服务暂不可用"};
  const auto pupil = pupilOfSession(sessionUser);
  const auto user = server_.userInfo(sessionUser);
  if (!pupil || !user) return {false, "请以家长或学生身份登录后查看"};
  // `pupilOfSession` has let through roles 0 and 2 only, so the second case is a parent, whose
  // pages go by the family id.
  const int64_t expected = user->role() == 2 ? user->userId() : user->familyId();
  if (userId != expected) return {false, "无权查看该学生的成绩"};
  std::map<int64_t, std::string> labels;
  for (const auto& entry : server_.data().examConfigs()) labels[entry->actionId()] = entry->value().value_or("");
  for (const auto& exam : examsOf(*pupil)) {
    // The search covers this pupil's own exams, so the id of another pupil's exam ends in the "not
    // found" message below.
    if (exam->examId() != examId) continue;
    std::string text = exam->examName().value_or("") + "\n";
    for (const auto& entry : *exam->infolist()) {
      // Each entry becomes one line, label first and value after it. An action id without a
      // configured label is still printed, under a general heading.
      auto label = labels.find(entry->actionId());
      text += (label == labels.end() ? std::string("其他") : label->second) + "：" + entry->strData().value_or("") + "\n";
    }
    return {true, text};
  }
  return {false, "没有这次考试的成绩"};
}

// The variant for a web page, where all three values arrive as text. The token is resolved first,
// so a stale session is reported before a malformed address.
std::pair<bool, std::string> ReportsService::scoreReportPage(const std::string& token, const std::string& userId,
                                                             const std::string& examId) const {
  const std::optional<int64_t> user = server_.userForToken(token);
  if (!user) return {false, "登录已失效，请重新登录"};
  // Accepts a number only if it fills the whole text. "12a" stops early, "" and " 12" do not
  // parse, and a value beyond 64 bits gives a range error; all of these return nullopt instead of
  // a partial number.
  auto number = [](const std::string& text) -> std::optional<int64_t> {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
  };
  const auto pupil = number(userId);
  const auto exam = number(examId);
  if (!pupil || !exam) return {false, "地址不完整"};
  return scoreReportText(*user, *pupil, *exam);
}

MessageServer::ServiceReply ReportsService::examSums(const QKLGetExamSumReq& request, int64_t userId) {
  const auto pupil = pupilOfSession(userId);
  if (!pupil) return refused("只有家长和学生可以查看成绩报告");
  const auto exams = examsOf(*pupil);
  size_t offset = 0;
  // The page cursor is the index of the next exam, written as text. A request without one starts
  // at 0. `std::stoul` throws on text that does not start with a number and on overflow, and the
  // catch turns that into a refusal.
  if (request.context() && request.context()->member()) {
    try {
      offset = static_cast<size_t>(std::stoul(*request.context()->member()));
    } catch (...) {
      return refused("分页参数错误");
    }
  }
  std::vector<std::shared_ptr<QKLExamInfo>> page;
  for (size_t i = offset; i < exams.size() && page.size() < static_cast<size_t>(kExamPageSize); ++i) page.push_back(exams[i]);
  // Counts the exams really sent, so a short last page gives the true end: offset 5 with two exams
  // left gives 7, and `hasMore` is false. An offset past the end gives an empty page, also without
  // more.
  const size_t next = offset + page.size();
  auto reply = std::make_shared<QKLGetExamSumRsp>();
  reply->setExamInfo(listOf(std::move(page)));
  auto context = std::make_shared<QKLCommonPageContext>();
  context->setMember(std::to_string(next));
  reply->setContext(context);
  reply->setHasMore(next < exams.size());
  return {0, "", reply};
}

// The returned function captures `this`, so the service must outlive it. A name not served here
// yields nullopt rather than a refusal.
MessageServer::Service ReportsService::asService() {
  return [this](const std::string& name, const std::string& body, int64_t userId) -> std::optional<MessageServer::ServiceReply> {
    if (!serves(name)) return std::nullopt;
    return handle(name, body, userId);
  };
}

// `reports` looks here when it works out the paid state: for `kParentLi` the next reply then
// carries status 0 instead of 1.
void ReportsService::openService(int64_t userId) {
  std::lock_guard lock(mutex_);
  opened_.insert(userId);
}

// Takes the lock itself; `reportFor` runs with the lock already held and therefore reads `marks_`
// directly. A combination nobody has marked counts as 0.
int32_t ReportsService::marks(int64_t studentId, int64_t subjectId, int type) const {
  std::lock_guard lock(mutex_);
  auto found = marks_.find({studentId, subjectId, type});
  return found == marks_.end() ? 0 : found->second;
}

std::vector<std::pair<int, int64_t>> ReportsService::lastRecordedSubjects() const {
  std::lock_guard lock(mutex_);
  return lastRecorded_;
}

// REQUIRES: `mutex_` held, since it reads `marks_`. A null `config` gives a report without
// subjects but still with the pupil and the comments.
std::shared_ptr<QKLPerformanceReport> ReportsService::reportFor(const QKLStudent& pupil,
                                                                 const QKLPerformanceReportConfig* config) const {
  auto report = std::make_shared<QKLPerformanceReport>();
  report->setReportId(static_cast<int32_t>(pupil.studentId()));
  report->setTitle(pupil.studentName().value_or(""));
  report->setCreateTime(firstComment());
  report->setStudent(std::make_shared<QKLStudent>(pupil));
  std::vector<std::shared_ptr<QKLPerformanceReportSubject>> subjects;
  if (config && config->subjectList()) {
    for (const auto& c : *config->subjectList()) {
      auto subject = std::make_shared<QKLPerformanceReportSubject>();
      subject->setSubjectId(c->subjectId());
      // A 64-bit id below 1 means there is none, as in `idOf`, so the field stays unset and the
      // short id counts.
      if (c->subjectId64() >= 1) subject->setSubjectId64(c->subjectId64());
      std::vector<std::shared_ptr<QKLPerformanceReportValue>> values;
      if (c->supportValues()) {
        for (const auto& support : *c->supportValues()) {
          auto value = std::make_shared<QKLPerformanceReportValue>();
          value->setType(support->type());
          auto found = marks_.find({pupil.studentId(), idOf(*c), support->type()});
          // Each value the subject supports is listed, with 0 where nothing has been marked yet.
          value->setValue(found == marks_.end() ? 0 : found->second);
          values.push_back(std::move(value));
        }
      }
      subject->setValues(listOf(std::move(values)));
      subjects.push_back(std::move(subject));
    }
  }
  report->setSubjects(listOf(std::move(subjects)));
  std::vector<std::shared_ptr<QKLPerformanceReportComment>> comments;
  const char* const texts[] = {"本周上课积极发言，作业按时完成，继续保持！",
                               "课间和同学相处融洽，但要注意上课不要讲小话，字迹还需更工整一些。"};
  for (int i = 0; i < 2; ++i) {
    auto comment = std::make_shared<QKLPerformanceReportComment>();
    comment->setCreaterInfo(server_.userInfo(kTeacher));
    comment->setContent(texts[i]);
    // Pupil 12 gets record ids 120 and 121; the factor 10 leaves room for ten comments before ids
    // of neighbouring pupils collide.
    comment->setRecordId(pupil.studentId() * 10 + i);
    comment->setTimestamp(firstComment() + i * 86400 * 7);
    comments.push_back(std::move(comment));
  }
  report->setTeacherComments(listOf(std::move(comments)));
  // Must match the number of comments the loop above makes.
  report->setCommentNumber(2);
  return report;
}

// Works in three steps: the role decides which pupils the user may see, the paid state is filled
// in, then one page of reports is built. Teachers see the classes they belong to, staff any class
// that exists, parents and pupils just their own records.
MessageServer::ServiceReply ReportsService::reports(const QKLGetPerformanceReportReq& request, int64_t userId) {
  const DemoData& data = server_.data();
  const auto user = server_.userInfo(userId);
  const DemoData::User* demo = data.user(userId);
  if (!user || !demo) return refused("用户不存在");
  const int64_t classId = request.classId();
  std::vector<std::shared_ptr<QKLStudent>> pupils;
  const int32_t role = user->role();
  const bool ofMine = std::find(demo->classIds.begin(), demo->classIds.end(), classId) != demo->classIds.end();
  if (role == 1) {
    if (!ofMine) return refused("您不是该班级的老师");
    pupils = pupilsOf(data, classId);
  } else if (role == 3) {
    if (!data.classInfo(classId, false)) return refused("班级不存在");
    pupils = pupilsOf(data, classId);
  } else if (role == 0 || role == 2) {
    for (int64_t mine : demo->classIds) {
      // Class 0 means all of the user's classes; another id narrows the search to that one.
      if (classId != 0 && classId != mine) continue;
      for (const auto& pupil : pupilsOf(data, mine)) {
        // Parents are matched by pupil id. A pupil's account is matched by name, as in
        // `pupilOfSession`.
        const bool own = role == 0 ? std::count(demo->pupilIds.begin(), demo->pupilIds.end(), pupil->studentId()) > 0
                                   : pupil->studentName() == user->nickName();
        if (own) pupils.push_back(pupil);
      }
    }
    if (pupils.empty()) return refused("只能查看自己孩子的在校表现");
  } else {
    return refused("没有查看在校表现的权限");
  }
  const int64_t reportClass = classId != 0 ? classId : (demo->classIds.empty() ? 0 : demo->classIds.front());
  // The demo teacher's configuration is used whoever asks. `config` points into this map, so the
  // map has to stay alive until the page is built.
  const auto configs = data.behaviourConfigs(kTeacher);
  auto config = configs.find(reportClass);

  // Held to the end, as both `opened_` here and `marks_` in `reportFor` are read below.
  std::lock_guard lock(mutex_);
  auto reply = std::make_shared<QKLGetPerformanceReportRsp>();
  // 0 is the normal state, 1 not opened and 2 opened with a tip. The state is only reported to the
  // client: the reports are sent in each of the three cases.
  int32_t status = 0;
  if (userId == kParentLi && !opened_.count(userId)) status = 1;
  if (userId == kPupilZhang) status = 2;
  reply->setPrivilegeStatus(status);
  if (userId == kParentLi) reply->setBuyUrl(options_.webBase + "/buy.html?service=base");
  if (status == 2) {
    auto tip = std::make_shared<QKLTip>();
    tip->setContent(std::string("澜汀卡服务将于下月到期，点此续费"));
    tip->setUrl(options_.webBase + "/bridge.html?renew=base");
    reply->setTip(tip);
  }
  // The same kind of cursor as in `examSums`, here an index into `pupils`. It relies on the pupils
  // coming in the same order on each call.
  size_t offset = 0;
  if (request.context() && request.context()->member()) {
    try {
      offset = static_cast<size_t>(std::stoul(*request.context()->member()));
    } catch (...) {
      return refused("分页参数错误");
    }
  }
  std::vector<std::shared_ptr<QKLPerformanceReport>> page;
  for (size_t i = offset; i < pupils.size() && page.size() < static_cast<size_t>(kPageSize); ++i) {
    page.push_back(reportFor(*pupils[i], config == configs.end() ? nullptr : config->second.get()));
  }
  const size_t next = offset + page.size();
  reply->setReports(listOf(std::move(page)));
  reply->setHasMore(next < pupils.size());
  auto context = std::make_shared<QKLCommonPageContext>();
  context->setMember(std::to_string(next));
  reply->setContext(context);
  return {0, "", reply};
}

// Checks all records first and collects them in `adds`, and changes `marks_` only afterwards. If
// the third record is refused, the first two are not saved either, so the client can send the
// whole request again without counting anything twice.
MessageServer::ServiceReply ReportsService::record(const QKLRecordPerformanceReportReq& request, int64_t userId) {
  const DemoData& data = server_.data();
  const auto user = server_.userInfo(userId);
  const DemoData::User* demo = data.user(userId);
  if (!user || !demo || user->role() != 1) return refused("只有老师可以登记在校表现");
  // An unset value, 0 and the user's own id all count as acting for oneself.
  if (request.insteadOfUserIdIsSet() && request.insteadOfUserId() != 0 && request.insteadOfUserId() != userId) {
    return refused("不能代替他人登记");
  }
  if (!request.records() || request.records()->empty()) return refused("没有要登记的表现");
  const auto configs = data.behaviourConfigs(userId);
  std::vector<std::pair<Key, int32_t>> adds;
  for (const auto& record : *request.records()) {
    // The `IsSet` tests tell a field that was not sent from one sent as 0.
    if (!record || !record->reportValue() || !record->reportValue()->valueIsSet() || !record->studentIdIsSet() ||
        !record->subjectIdIsSet()) {
      return refused("登记内容不完整");
    }
    // 0 stands for "not found". Looking through the teacher's own classes also proves that the
    // pupil is one of theirs.
    int64_t classId = 0;
    bool graduated = false;
    for (int64_t mine : demo->classIds) {
      auto info = data.classInfo(mine, true);
      if (!info || !info->students()) continue;
      for (const auto& pupil : *info->students()) {
        if (pupil->studentId() == record->studentId()) {
          classId = mine;
          graduated = info->isGraduate();
        }
      }
    }
    if (classId == 0) return refused("学生不在您的班级中");
    if (graduated) return refused("班级已毕业，不能登记");
    auto config = configs.find(classId);
    const auto* subject = configured(config == configs.end() ? nullptr : config->second.get(), *record);
    if (!subject) return refused("该班级没有这个表现项目");
    const int type = record->reportValue()->type();
    // A subject accepts only the value types it lists; without this check a mark could be stored
    // that `reportFor` does not show.
    const bool supported = subject->supportValues() &&
                           std::any_of(subject->supportValues()->begin(), subject->supportValues()->end(),
                                       [&](const auto& v) { return v->type() == type; });
    if (!supported) return refused("该表现项目不支持这种评价");
    const int32_t count = record->reportValue()->value();
    if (count < 1 || count > 99) return refused("评价次数应在 1 到 99 之间");
    // The key takes the id of the configured subject, not the ids as sent, so that `reportFor`
    // finds the mark under the same key.
    adds.push_back({{record->studentId(), idOf(*subject), type}, count});
  }
  std::lock_guard lock(mutex_);
  lastRecorded_.clear();
  // Adds to the old mark, and a new key starts at 0. Two records of 2 for the same key raise a
  // mark of 3 to 7.
  for (const auto& [key, count] : adds) marks_[key] += count;
  // Keeps the subject ids as the client sent them, short id first and 0 for an unset 64-bit id.
  // Each accepted request replaces the list; a refused one leaves it as it was.
  for (const auto& record : *request.records()) {
    lastRecorded_.emplace_back(record->subjectId(), record->subjectId64IsSet() ? record->subjectId64() : 0);
  }
  return {0, "", std::make_shared<QKLRecordPerformanceReportRsp>()};
}

}  // namespace qkl::devserver
