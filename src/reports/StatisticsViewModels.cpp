/*
 * Fetches homework and behaviour statistics, as school totals or class by class, and answers row
 * questions from the stored replies. Each fetch runs through sendAndTake, which lets the model
 * store the reply before the subscriber hears of it, so a subscriber can read the model at once.
 * The storing lambdas hold a raw this, guarded by the alive_ flag that the destructors clear. The
 * behaviour list reuses the homework list's load and flag but keeps rows of its own type.
 */
#include "reports/StatisticsViewModels.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace qkl {

// strtoll stops at the first character that is no digit, so "12 days" gives 12, while "days"
// leaves end at begin and gives 0.
int32_t countFromText(const std::optional<std::string>& text) {
  if (!text) return 0;
  const char* begin = text->c_str();
  char* end = nullptr;
  // strtoll reports overflow through errno and does not reset it, so a stale ERANGE from earlier
  // work would turn a good number into 0.
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  // 2147483648 fits a long long but not the result; without the range check the cast would change
  // its value.
  if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace qkl

namespace {

// Sends `request`; `take` reads the reply on the main thread while the model lives.
qkl::Signal<std::shared_ptr<qkl::ProtocolStruct>> sendAndTake(const qkl::ReportServices& services,
                                                              std::shared_ptr<qkl::ProtocolStruct> request,
                                                              std::weak_ptr<bool> alive,
                                                              std::function<bool(const std::shared_ptr<qkl::ProtocolStruct>&)> take) {
  using Result = std::shared_ptr<qkl::ProtocolStruct>;
  // Copied out because the block below may run after the caller's services reference has ended.
  auto send = services.send;
  return qkl::Signal<Result>::create([send, request, alive, take](const qkl::Subscriber<Result>& subscriber) {
    if (!send) {
      subscriber.sendError(qkl::badReportsReply());
      return qkl::Disposable();
    }
    return send(request).take(1).subscribe(
        [alive, take, subscriber](const Result& reply) {
          auto live = alive.lock();
          // take writes into the model through a raw this, so a reply that arrives after the
          // model's destruction is dropped before take can run.
          if (!live || !*live) return;
          if (!take(reply)) {
            subscriber.sendError(qkl::badReportsReply());
            return;
          }
          subscriber.sendNext(reply);
          subscriber.sendCompleted();
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); }, [subscriber] { subscriber.sendCompleted(); });
  });
}

// Gives nullptr for a missing list, a negative row or one past the end. A null entry in the list
// comes back as nullptr too, so callers need a single test.
template <typename Row>
std::shared_ptr<Row> rowOf(const std::shared_ptr<std::vector<std::shared_ptr<Row>>>& rows, int row) {
  if (!rows || row < 0 || row >= static_cast<int>(rows->size())) return nullptr;
  return (*rows)[static_cast<size_t>(row)];
}

}  // namespace

QKLCount4BehaviorViewModel::QKLCount4BehaviorViewModel(qkl::ReportServices services) : services_(std::move(services)) {}
QKLCount4BehaviorViewModel::~QKLCount4BehaviorViewModel() { *alive_ = false; }

qkl::Signal<std::shared_ptr<qkl::ProtocolStruct>> QKLCount4BehaviorViewModel::getCountForBehavior() {
  return sendAndTake(services_, std::make_shared<QKLGetBehaviorCountReq>(), alive_, [this](const auto& reply) {
    auto rsp = std::dynamic_pointer_cast<QKLGetBehaviorCountRsp>(reply);
    if (!rsp) return false;
    if (rsp->behaviorCount()) countForBehavior_ = rsp->behaviorCount();
    return true;
  });
}

HomeworkStatisticsViewModel::HomeworkStatisticsViewModel(qkl::ReportServices services) : services_(std::move(services)) {}
HomeworkStatisticsViewModel::~HomeworkStatisticsViewModel() { *alive_ = false; }

qkl::Signal<std::shared_ptr<qkl::ProtocolStruct>> HomeworkStatisticsViewModel::getHomeworkStatistics() {
  return sendAndTake(services_, std::make_shared<QKLGetHomeworkCountReq>(), alive_, [this](const auto& reply) {
    auto rsp = std::dynamic_pointer_cast<QKLGetHomeworkCountRsp>(reply);
    if (!rsp) return false;
    // A reply of the right type without figures still succeeds and leaves the earlier figures in
    // place.
    if (rsp->homeworkCount()) homeworkStatistics_ = rsp->homeworkCount();
    return true;
  });
}

QKLStatisticHomeworkClassListModel::QKLStatisticHomeworkClassListModel(qkl::ReportServices services)
    : services_(std::move(services)) {}
QKLStatisticHomeworkClassListModel::~QKLStatisticHomeworkClassListModel() { *alive_ = false; }

qkl::Signal<bool> QKLStatisticHomeworkClassListModel::load(std::shared_ptr<qkl::ProtocolStruct> request,
                                                           std::function<bool(const std::shared_ptr<qkl::ProtocolStruct>&)> take) {
  // take has stored the rows before true is sent, so the value carries no data: subscribers read
  // the rows from the model.
  auto sent = sendAndTake(services_, std::move(request), alive_, std::move(take));
  return qkl::Signal<bool>::create([sent](const qkl::Subscriber<bool>& subscriber) {
    return sent.subscribe([subscriber](const std::shared_ptr<qkl::ProtocolStruct>&) { subscriber.sendNext(true); },
                          [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
                          [subscriber] { subscriber.sendCompleted(); });
  });
}

qkl::Signal<bool> QKLStatisticHomeworkClassListModel::fetchClassList() {
  return load(std::make_shared<QKLGetHomeworkCountListReq>(), [this](const auto& reply) {
    auto rsp = std::dynamic_pointer_cast<QKLGetHomeworkCountListRsp>(reply);
    if (!rsp) return false;
    // Assigned even when the reply has no list, unlike the school totals above; classCount then
    // answers 0 and the old rows are gone.
    countItemList_ = rsp->homeworkCountList();
    return true;
  });
}

int QKLStatisticHomeworkClassListModel::classCount() const {
  return countItemList_ ? static_cast<int>(countItemList_->size()) : 0;
}

std::optional<std::string> QKLStatisticHomeworkClassListModel::classNameWithIndexpath(IndexPath indexPath) const {
  auto row = rowOf(countItemList_, indexPath.row);
  return row ? row->className_() : std::nullopt;
}

std::optional<std::string> QKLStatisticHomeworkClassListModel::countItemWithIndexpath(IndexPath indexPath) const {
  auto row = rowOf(countItemList_, indexPath.row);
  if (!row) return std::nullopt;
  const auto count = row->homeworkCount();
  // A missing count stays nullopt and is not shown as "0".
  if (count && *count == "0") return std::string("无新增");
  return count;
}

int64_t QKLStatisticHomeworkClassListModel::classIdWithIndexpath(IndexPath indexPath) const {
  auto row = rowOf(countItemList_, indexPath.row);
  return row ? row->classId() : 0;
}

qkl::Signal<bool> QKLStatisticBehaveClassListModel::fetchClassList() {
  // Fills this class's own countItemList_, a separate member from the base's private one of the
  // same name. The accessors are overridden for that reason: the base versions would read a list
  // that this fetch leaves untouched.
  return load(std::make_shared<QKLGetBehaviorCountListReq>(), [this](const auto& reply) {
    auto rsp = std::dynamic_pointer_cast<QKLGetBehaviorCountListRsp>(reply);
    if (!rsp) return false;
    countItemList_ = rsp->behaviorCountList();
    return true;
  });
}

std::shared_ptr<QKLBehaviorCountListItem> QKLStatisticBehaveClassListModel::rowAt(IndexPath indexPath) const {
  return rowOf(countItemList_, indexPath.row);
}

int QKLStatisticBehaveClassListModel::classCount() const {
  return countItemList_ ? static_cast<int>(countItemList_->size()) : 0;
}

std::optional<std::string> QKLStatisticBehaveClassListModel::classNameWithIndexpath(IndexPath indexPath) const {
  auto row = rowAt(indexPath);
  return row ? row->className_() : std::nullopt;
}

std::optional<std::string> QKLStatisticBehaveClassListModel::countItemWithIndexpath(IndexPath indexPath) const {
  auto row = rowAt(indexPath);
  if (!row) return std::nullopt;
  const auto count = row->behaviorCount();
  if (count && *count == "0") return std::string("未使用");
  return count;
}

int64_t QKLStatisticBehaveClassListModel::classIdWithIndexpath(IndexPath indexPath) const {
  auto row = rowAt(indexPath);
  return row ? row->classId() : 0;
}
