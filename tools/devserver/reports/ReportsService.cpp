#include "devserver/reports/ReportsService.h"

#include <algorithm>

namespace qkl::devserver {

namespace {

constexpr int64_t kTeacher = 20001;
constexpr int64_t kParentLi = 20011;
constexpr int64_t kPupilZhang = 20021;
constexpr int64_t kFirstComment = 1765000000;

MessageServer::ServiceReply refused(const std::string& message) { return {ReportsService::kRefused, message, nullptr}; }

template <class T>
std::shared_ptr<std::vector<T>> listOf(std::vector<T> items) {
  return std::make_shared<std::vector<T>>(std::move(items));
}

std::vector<std::shared_ptr<QKLStudent>> pupilsOf(const DemoData& data, int64_t classId) {
  auto info = data.classInfo(classId, true);
  return info && info->students() ? *info->students() : std::vector<std::shared_ptr<QKLStudent>>{};
}

const QKLPerformanceReportSubject* configured(const QKLPerformanceReportConfig* config, const QKLPerformanceReportRecord& record) {
  if (!config || !config->subjectList()) return nullptr;
  const int64_t wanted = record.subjectId64IsSet() && record.subjectId64() >= 1 ? record.subjectId64() : record.subjectId();
  for (const auto& subject : *config->subjectList()) {
    const int64_t id = subject->subjectId64() >= 1 ? subject->subjectId64() : subject->subjectId();
    if (id == wanted) return subject.get();
  }
  return nullptr;
}

int64_t idOf(const QKLPerformanceReportSubject& subject) {
  return subject.subjectId64() >= 1 ? subject.subjectId64() : subject.subjectId();
}

}  // namespace

ReportsService::ReportsService(const MessageServer& server, Options options) : server_(server), options_(std::move(options)) {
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
          marks_[{pupil->studentId(), idOf(*subject), value->type()}] = static_cast<int32_t>((n * 3 + k++ * 5) % 7);
        }
      }
    }
  }
}

bool ReportsService::serves(const std::string& name) {
  return name == "GetPerformanceReportReq" || name == "RecordPerformanceReportReq";
}

MessageServer::ServiceReply ReportsService::handle(const std::string& name, const std::string& body, int64_t userId) {
  if (!server_.isLoaded()) return refused("服务暂不可用");
  if (name == "GetPerformanceReportReq") return reports(*MessageServer::decodeRequest<QKLGetPerformanceReportReq>(body), userId);
  if (name == "RecordPerformanceReportReq") {
    return record(*MessageServer::decodeRequest<QKLRecordPerformanceReportReq>(body), userId);
  }
  return refused("不支持的请求");
}

MessageServer::Service ReportsService::asService() {
  return [this](const std::string& name, const std::string& body, int64_t userId) -> std::optional<MessageServer::ServiceReply> {
    if (!serves(name)) return std::nullopt;
    return handle(name, body, userId);
  };
}

void ReportsService::openService(int64_t userId) {
  std::lock_guard lock(mutex_);
  opened_.insert(userId);
}

int32_t ReportsService::marks(int64_t studentId, int64_t subjectId, int type) const {
  std::lock_guard lock(mutex_);
  auto found = marks_.find({studentId, subjectId, type});
  return found == marks_.end() ? 0 : found->second;
}

std::vector<std::pair<int, int64_t>> ReportsService::lastRecordedSubjects() const {
  std::lock_guard lock(mutex_);
  return lastRecorded_;
}

std::shared_ptr<QKLPerformanceReport> ReportsService::reportFor(const QKLStudent& pupil,
                                                                 const QKLPerformanceReportConfig* config) const {
  auto report = std::make_shared<QKLPerformanceReport>();
  report->setReportId(static_cast<int32_t>(pupil.studentId()));
  report->setTitle(pupil.studentName().value_or(""));
  report->setCreateTime(kFirstComment);
  report->setStudent(std::make_shared<QKLStudent>(pupil));
  std::vector<std::shared_ptr<QKLPerformanceReportSubject>> subjects;
  if (config && config->subjectList()) {
    for (const auto& c : *config->subjectList()) {
      auto subject = std::make_shared<QKLPerformanceReportSubject>();
      subject->setSubjectId(c->subjectId());
      if (c->subjectId64() >= 1) subject->setSubjectId64(c->subjectId64());
      std::vector<std::shared_ptr<QKLPerformanceReportValue>> values;
      if (c->supportValues()) {
        for (const auto& support : *c->supportValues()) {
          auto value = std::make_shared<QKLPerformanceReportValue>();
          value->setType(support->type());
          auto found = marks_.find({pupil.studentId(), idOf(*c), support->type()});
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
    comment->setRecordId(pupil.studentId() * 10 + i);
    comment->setTimestamp(kFirstComment + i * 86400 * 7);
    comments.push_back(std::move(comment));
  }
  report->setTeacherComments(listOf(std::move(comments)));
  report->setCommentNumber(2);
  return report;
}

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
      if (classId != 0 && classId != mine) continue;
      for (const auto& pupil : pupilsOf(data, mine)) {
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
  const auto configs = data.behaviourConfigs(kTeacher);
  auto config = configs.find(reportClass);

  std::lock_guard lock(mutex_);
  auto reply = std::make_shared<QKLGetPerformanceReportRsp>();
  int32_t status = 0;
  if (userId == kParentLi && !opened_.count(userId)) status = 1;
  if (userId == kPupilZhang) status = 2;
  reply->setPrivilegeStatus(status);
  if (userId == kParentLi) reply->setBuyUrl(options_.webBase + "/bridge.html?buy=base");
  if (status == 2) {
    auto tip = std::make_shared<QKLTip>();
    tip->setContent(std::string("澜汀卡服务将于下月到期，点此续费"));
    tip->setUrl(options_.webBase + "/bridge.html?renew=base");
    reply->setTip(tip);
  }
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

MessageServer::ServiceReply ReportsService::record(const QKLRecordPerformanceReportReq& request, int64_t userId) {
  const DemoData& data = server_.data();
  const auto user = server_.userInfo(userId);
  const DemoData::User* demo = data.user(userId);
  if (!user || !demo || user->role() != 1) return refused("只有老师可以登记在校表现");
  if (request.insteadOfUserIdIsSet() && request.insteadOfUserId() != 0 && request.insteadOfUserId() != userId) {
    return refused("不能代替他人登记");
  }
  if (!request.records() || request.records()->empty()) return refused("没有要登记的表现");
  const auto configs = data.behaviourConfigs(userId);
  std::vector<std::pair<Key, int32_t>> adds;
  for (const auto& record : *request.records()) {
    if (!record || !record->reportValue() || !record->reportValue()->valueIsSet() || !record->studentIdIsSet() ||
        !record->subjectIdIsSet()) {
      return refused("登记内容不完整");
    }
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
    const bool supported = subject->supportValues() &&
                           std::any_of(subject->supportValues()->begin(), subject->supportValues()->end(),
                                       [&](const auto& v) { return v->type() == type; });
    if (!supported) return refused("该表现项目不支持这种评价");
    const int32_t count = record->reportValue()->value();
    if (count < 1 || count > 99) return refused("评价次数应在 1 到 99 之间");
    adds.push_back({{record->studentId(), idOf(*subject), type}, count});
  }
  std::lock_guard lock(mutex_);
  lastRecorded_.clear();
  for (const auto& [key, count] : adds) marks_[key] += count;
  for (const auto& record : *request.records()) {
    lastRecorded_.emplace_back(record->subjectId(), record->subjectId64IsSet() ? record->subjectId64() : 0);
  }
  return {0, "", std::make_shared<QKLRecordPerformanceReportRsp>()};
}

}  // namespace qkl::devserver
