/*
 * Loads exam reports page by page and the score configuration, and answers the texts of the report
 * list by section and row. A section is one exam in reportArray_ and a row is one entry of its
 * infolist; entry titles come from scoreConfigs_, so they stay empty until fetchScoreConfig has
 * delivered. loading_ keeps page requests from overlapping, while context_ carries the place from
 * one page to the next. The signed-in user's role decides whose name and id are used.
 */
#include "reports/QKLReportParentViewModel.h"

#include <chrono>

#include "common/DateFormatter.h"
#include "common/PathParameters.h"
#include "protocol/accounts/AccountsTypes.h"

namespace {

// Built on first use and then shared by later calls, so the pattern is set up once.
const qkl::DateFormatter& fullDateFormatter() {
  static const qkl::DateFormatter formatter("y年M月d日EEEE", "zh_CN", "");
  return formatter;
}

}  // namespace

QKLReportParentViewModel::QKLReportParentViewModel(qkl::ReportServices services) : services_(std::move(services)) {}

// Late replies find this false, or the flag gone, and leave the members alone.
QKLReportParentViewModel::~QKLReportParentViewModel() { *alive_ = false; }

qkl::Signal<std::shared_ptr<qkl::ReportServices::ScoreConfig>> QKLReportParentViewModel::fetchScoreConfig() {
  using Result = std::shared_ptr<qkl::ReportServices::ScoreConfig>;
  std::weak_ptr<bool> alive = alive_;
  return qkl::Signal<Result>::create([this, alive](const qkl::Subscriber<Result>& subscriber) {
    if (!services_.fetchScoreConfig) {
      // Without the service an empty configuration is sent so that the subscriber still gets a
      // value; scoreConfigs_ itself is not touched.
      subscriber.sendNext(std::make_shared<qkl::ReportServices::ScoreConfig>());
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    return services_.fetchScoreConfig().take(1).subscribe(
        [this, alive, subscriber](const Result& config) {
          auto live = alive.lock();
          if (!live || !*live) return;
          // Null becomes an empty map, so a delivered configuration is never null.
          scoreConfigs_ = config ? config : std::make_shared<qkl::ReportServices::ScoreConfig>();
          subscriber.sendNext(scoreConfigs_);
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); }, [subscriber] { subscriber.sendCompleted(); });
  });
}

qkl::Signal<std::shared_ptr<QKLReportParentViewModel::ReportList>> QKLReportParentViewModel::fetchScorePeportSignal() {
  using Result = std::shared_ptr<ReportList>;
  std::weak_ptr<bool> alive = alive_;
  return qkl::Signal<Result>::create([this, alive](const qkl::Subscriber<Result>& subscriber) {
    auto live = alive.lock();
    // A second fetch during a load completes without a value and does not disturb the first.
    if (!live || !*live || loading_) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    if (!services_.send) {
      subscriber.sendError(qkl::badReportsReply());
      return qkl::Disposable();
    }
    auto request = std::make_shared<QKLGetExamSumReq>();
    // The cursor goes along only when more is asked for and an earlier page left one; otherwise
    // the request has no context.
    if (loadMore_ && context_) request->setContext(context_);
    loading_ = true;
    // Clears loading_ and answers whether the model still exists. The handlers call it before
    // anything else, so a subscriber may start the next load from its own callback.
    auto finish = [this, alive] {
      auto live = alive.lock();
      if (!live || !*live) return false;
      loading_ = false;
      return true;
    };
    auto request_ = services_.send(request).take(1).subscribe(
        [this, finish, subscriber](const std::shared_ptr<qkl::ProtocolStruct>& reply) {
          if (!finish()) return;
          auto page = std::dynamic_pointer_cast<QKLGetExamSumRsp>(reply);
          if (!page) {
            // A reply of another type is an error; the list, cursor and hasMore_ keep their
            // values.
            subscriber.sendError(qkl::badReportsReply());
            return;
          }
          if (!reportArray_) reportArray_ = std::make_shared<ReportList>();
          if (page->examInfo()) {
            for (const auto& exam : *page->examInfo()) {
              // Appends to the list object already handed out, so a holder of an earlier result
              // sees the new exams too. Null exams are left out.
              if (exam) reportArray_->push_back(exam);
            }
          }
          // Cursor and hasMore_ are stored before the list is sent, so a subscriber that reads
          // them on the value sees this page's state.
          context_ = page->context();
          hasMore_ = page->hasMore();
          subscriber.sendNext(reportArray_);
          subscriber.sendCompleted();
        },
        [finish, subscriber](const qkl::Error& error) {
          if (finish()) subscriber.sendError(error);
        },
        [finish, subscriber] {
          if (finish()) subscriber.sendCompleted();
        });
    // Disposing during a request must release loading_ as well, since the reply handlers may then
    // never run and later fetches would complete without loading.
    return qkl::Disposable([finish, request_] {
      finish();
      request_.dispose();
    });
  });
}

int QKLReportParentViewModel::reportCount() const { return reportArray_ ? static_cast<int>(reportArray_->size()) : 0; }

std::optional<std::string> QKLReportParentViewModel::studentName() const {
  auto user = services_.loginUser();
  if (!user) return std::nullopt;
  // A pupil goes by the nickname, any other role by the family name, with an empty string when
  // that is missing. None is left for no user at all.
  if (user->role() == qkl::kReportsPupilRole) return user->nickName();
  return user->familyName().value_or("");
}

std::string QKLReportParentViewModel::title() const {
  const std::string name = studentName().value_or("");
  // The name "小明" gives "小明的成绩报告"; no user and an empty name both give the bare title.
  return name.empty() ? std::string("成绩报告") : name + "的成绩报告";
}

// Follows the same role split as studentName: the pupil's own id, or the family id for other
// roles, and 0 without a user.
int64_t QKLReportParentViewModel::reportUserId() const {
  auto user = services_.loginUser();
  if (!user) return 0;
  return user->role() == qkl::kReportsPupilRole ? user->userId() : user->familyId();
}

// The bounds check behind the section lookups; reportCount() is 0 before the first page, so
// reportArray_ is not dereferenced while null.
std::shared_ptr<QKLExamInfo> QKLReportParentViewModel::examAt(int section) const {
  if (section < 0 || section >= reportCount()) return nullptr;
  return (*reportArray_)[static_cast<size_t>(section)];
}

std::shared_ptr<QKLExamIdToData> QKLReportParentViewModel::entryAt(IndexPath indexPath) const {
  auto exam = examAt(indexPath.section);
  if (!exam || !exam->infolist() || indexPath.row < 0 || indexPath.row >= static_cast<int>(exam->infolist()->size())) {
    return nullptr;
  }
  return (*exam->infolist())[static_cast<size_t>(indexPath.row)];
}

// Only the section matters, since the rows of a section belong to one exam; -1 when it is out of
// range.
int64_t QKLReportParentViewModel::examIdForIndexPath(IndexPath indexPath) const {
  auto exam = examAt(indexPath.section);
  return exam ? exam->examId() : -1;
}

int QKLReportParentViewModel::scoreCellCountForReportIndex(int index) const {
  auto exam = examAt(index);
  return exam && exam->infolist() ? static_cast<int>(exam->infolist()->size()) : 0;
}

std::optional<std::string> QKLReportParentViewModel::scoreCellTitleStringForIndexPath(IndexPath indexPath) const {
  auto entry = entryAt(indexPath);
  if (!entry || !scoreConfigs_) return std::nullopt;
  // The configuration is keyed by the id in decimal text, so action 7 is looked up as "7".
  auto found = scoreConfigs_->find(std::to_string(entry->actionId()));
  if (found == scoreConfigs_->end() || !found->second) return std::nullopt;
  return found->second->value();
}

std::optional<std::string> QKLReportParentViewModel::scoreCellValueStringForIndexPath(IndexPath indexPath) const {
  auto entry = entryAt(indexPath);
  if (!entry) return std::nullopt;
  return entry->strData();
}

std::optional<std::string> QKLReportParentViewModel::scoreTimeStringForIndexPath(IndexPath indexPath) const {
  auto exam = examAt(indexPath.section);
  if (!exam) return std::nullopt;
  // createTime is taken as seconds since the clock's epoch. A moment on 5 March 2024 reads
  // "2024年3月5日星期二".
  return fullDateFormatter().stringFromDate(qkl::Clock::TimePoint(std::chrono::seconds(exam->createTime())));
}

std::optional<std::string> QKLReportParentViewModel::scoreHeaderStringForIndexPath(IndexPath indexPath) const {
  auto exam = examAt(indexPath.section);
  if (!exam) return std::nullopt;
  return exam->examName();
}

bool QKLReportParentViewModel::isShowScoreDetailButtonForSection(int section) const {
  auto exam = examAt(section);
  return exam && exam->isShow();
}

std::optional<std::string> scoreReportAddress(const std::string& host, int64_t examId, int64_t userId, const std::string& qua) {
  // The scheme alone is 8 characters, so a host must have something after it. The prefix test is
  // case-sensitive.
  if (host.rfind("https://", 0) != 0 || host.size() <= 8) return std::nullopt;
  // Trailing slashes are cut because the path added next brings its own; otherwise they would
  // double.
  std::string base = host;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string address =
      base + "/project/report.php?examId=" + std::to_string(examId) + "&userId=" + std::to_string(userId);
  return qkl::URLByAppendingParameters(address, {{"qua", qua}});
}
