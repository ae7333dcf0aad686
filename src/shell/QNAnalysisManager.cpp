/*
 * Turns timed requests into encoded records, keeps them per user and uploads them in batches. The
 * reporting thread builds and encodes a record, then posts it to the main queue, where add()
 * appends it, schedules a write to the store and checks whether a batch is due. upload() takes the
 * records out of records_ and puts them back if the request fails. records_ and the upload date
 * are loaded lazily, so methods that use them go through loadOnce() first.
 */
#include "shell/QNAnalysisManager.h"

#include <cmath>

#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "platform/Crypto.h"
#include "protocol/vz/VzTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLStorageManager.h"
#include "transport/QKLThriftSession.h"

namespace {

constexpr int16_t kRequestCmdId = 75;

// Maps 1 to 9, keeps 2 to 4 and turns other values into 0. Status 0 does not get this far, because
// reportWithRequestName() returns on it.
int8_t netTypeOf(uint64_t status) {
  switch (status) {
    case 1:
      return 9;
    case 2:
    case 3:
    case 4:
      return static_cast<int8_t>(status);
    default:
      return 0;
  }
}

int64_t millisecondsSince1970(qkl::Clock::TimePoint time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<QNAnalysisManager> QNAnalysisManager::create(Environment environment) {
  return std::shared_ptr<QNAnalysisManager>(new QNAnalysisManager(std::move(environment)));
}

// restore() clears records_, so this has to run before the first record is added; a later load
// would wipe it. The const_cast lets const readers such as pendingCount() trigger the load.
void QNAnalysisManager::loadOnce() const {
  if (loaded_) return;
  loaded_ = true;
  auto* self = const_cast<QNAnalysisManager*>(this);
  self->restore();
  if (auto stored = storedUploadDate()) {
    self->lastUploadReportDate_ = *stored;
  } else {
    // A day back is beyond kBatchInterval, so the first batch waits only for its record count.
    self->lastUploadReportDate_ = now() - std::chrono::hours(24);
    self->storeUploadDate(lastUploadReportDate_);
  }
}

qkl::Clock::TimePoint QNAnalysisManager::lastUploadReportDate() const {
  loadOnce();
  return lastUploadReportDate_;
}

void QNAnalysisManager::setLastUploadReportDate(qkl::Clock::TimePoint date) {
  // Loading first keeps a later load from overwriting the date set here. Only memory changes; the
  // store gets the date after a successful upload outside real-time mode.
  loadOnce();
  lastUploadReportDate_ = date;
}

QNAnalysisManager::QNAnalysisManager(Environment environment) : environment_(std::move(environment)) {}

qkl::Clock::TimePoint QNAnalysisManager::now() const {
  return environment_.clock ? environment_.clock->now() : qkl::Clock::current().now();
}

void QNAnalysisManager::reportWithRequestName(const std::optional<std::string>& requestName, int16_t cmdId,
                                              double consume, int16_t code) {
  // The upload's own request is left out; otherwise sending a batch would itself add a record.
  if (requestName == std::optional<std::string>("ReportStatReq")) return;
  uint64_t status = 1;
  int64_t userId = 0;
  {
    // close() empties both callbacks under this mutex. A reply arriving after that keeps status 1
    // and user 0, so its record is still made and lands in the list of nobody.
    std::lock_guard lock(threadReadMutex_);
    if (environment_.networkStatus) status = environment_.networkStatus();
    if (status == 0) return;
    if (environment_.loginUserId) userId = environment_.loginUserId();
  }
  auto record = std::make_shared<VZNetRecord>();
  const bool named = requestName && !requestName->empty();
  // A named request carries the fixed command id and its name, and the passed cmdId is ignored. An
  // empty name counts as no name.
  record->setCmdId(named ? kRequestCmdId : cmdId);
  if (named) record->setRequestName(*requestName);
  const double milliseconds = std::trunc(consume * 1000);
  // Seconds become whole milliseconds: 0.2509 gives 250. NaN, infinite or huge values become 0,
  // since converting them to int32_t would be undefined; 2e9 lies just below that type's maximum.
  record->setConsume(std::isfinite(milliseconds) && std::fabs(milliseconds) < 2e9 ? static_cast<int32_t>(milliseconds) : 0);
  record->setRetCode(code);
  record->setNetType(static_cast<uint8_t>(netTypeOf(status)));
  if (userId != 0) record->setUserId(userId);
  record->setTimestamp(millisecondsSince1970(now()));
  std::string bytes = record->encode();
  auto main = qkl::requireMainQueue("QNAnalysisManager");
  if (!main) return;
  // The weak pointer keeps a queued task from prolonging the manager's life; if the manager is
  // gone, the record is dropped.
  std::weak_ptr<QNAnalysisManager> weak = weak_from_this();
  main->post([weak, userId, bytes = std::move(bytes)]() mutable {
    if (auto self = weak.lock()) self->add(userId, std::move(bytes));
  });
}

void QNAnalysisManager::add(int64_t userId, std::string record) {
  loadOnce();
  auto& list = records_[userId];
  list.push_back(std::move(record));
  if (list.size() > kMaxPendingPerUser) list.erase(list.begin(), list.begin() + (list.size() - kMaxPendingPerUser));
  scheduleSave();
  // The rules count what the next batch would carry: the records of the user and of nobody.
  size_t pending = records_[userId].size();
  // For user 0 the list is already counted, so adding it again would double the number.
  if (userId != 0) {
    if (auto none = records_.find(0); none != records_.end()) pending += none->second.size();
  }
  // Both limits are strict: 500 pending records do not start a batch, 501 do once more than an
  // hour has passed. The date moves before the request is answered, so records arriving meanwhile
  // do not trigger this rule again.
  if (now() - lastUploadReportDate_ > kBatchInterval && pending > kBatchThreshold) {
    lastUploadReportDate_ = now();
    upload();
  } else if (realTimeUpload_ && pending > kRealTimeThreshold) {
    upload();
  }
}

void QNAnalysisManager::scheduleSave() {
  // Later records of a burst neither add a task nor extend the delay.
  if (saveScheduled_) return;
  auto main = qkl::requireMainQueue("QNAnalysisManager");
  if (!main) return;
  saveScheduled_ = true;
  std::weak_ptr<QNAnalysisManager> weak = weak_from_this();
  main->postAfter(environment_.saveDelay, [weak] {
    auto self = weak.lock();
    // save() clears the flag, so a write in between turns this task into a no-op. If newer records
    // have set the flag again, the older task writes them early: with a 5 s delay, tasks set at 0
    // s and 3 s around a save at 2 s lead to a write at 5 s.
    if (!self || !self->saveScheduled_) return;
    self->save();
  });
}

size_t QNAnalysisManager::pendingCount() const {
  loadOnce();
  size_t count = 0;
  for (const auto& [user, list] : records_) count += list.size();
  return count;
}

std::vector<std::string> QNAnalysisManager::records(int64_t userId) const {
  loadOnce();
  auto it = records_.find(userId);
  return it == records_.end() ? std::vector<std::string>() : it->second;
}

void QNAnalysisManager::save() {
  loadOnce();
  // Cleared before the store check, so that records can schedule a write again even when there is
  // no store.
  saveScheduled_ = false;
  auto store = environment_.storage ? environment_.storage->commonDB() : nullptr;
  if (!store) return;
  std::map<int64_t, std::vector<std::string>> encoded;
  for (const auto& [user, list] : records_) {
    if (list.empty()) continue;
    auto& texts = encoded[user];
    texts.reserve(list.size());
    for (const std::string& record : list) texts.push_back(qkl::base64Encode(record));
  }
  store->put(kReportsKey, encoded);
  ++saveCount_;
}

void QNAnalysisManager::close() {
  // Has to come before the storage is let go, or the pending records would not be written.
  if (saveScheduled_) save();
  saveScheduled_ = false;
  environment_.session = nullptr;
  environment_.login = nullptr;
  environment_.storage = nullptr;
  std::lock_guard lock(threadReadMutex_);
  environment_.loginUserId = nullptr;
  environment_.networkStatus = nullptr;
}

void QNAnalysisManager::restore() {
  records_.clear();
  auto store = environment_.storage ? environment_.storage->commonDB() : nullptr;
  if (!store) return;
  auto stored = store->get<std::map<int64_t, std::vector<std::string>>>(kReportsKey);
  if (!stored) return;
  for (const auto& [user, texts] : *stored) {
    auto& list = records_[user];
    for (const std::string& text : texts) {
      // An entry that does not decode is skipped and the rest of the list is kept.
      if (auto bytes = qkl::base64Decode(text)) list.push_back(qkl::toString(*bytes));
    }
    if (list.size() > kMaxPendingPerUser) list.erase(list.begin(), list.begin() + (list.size() - kMaxPendingPerUser));
  }
}

std::optional<qkl::Clock::TimePoint> QNAnalysisManager::storedUploadDate() const {
  auto store = environment_.storage ? environment_.storage->commonDB() : nullptr;
  if (!store) return std::nullopt;
  auto milliseconds = store->get<int64_t>(kLastUploadKey);
  if (!milliseconds) return std::nullopt;
  return qkl::Clock::TimePoint(std::chrono::duration_cast<qkl::Clock::TimePoint::duration>(std::chrono::milliseconds(*milliseconds)));
}

void QNAnalysisManager::storeUploadDate(qkl::Clock::TimePoint date) {
  auto store = environment_.storage ? environment_.storage->commonDB() : nullptr;
  if (store) store->put(kLastUploadKey, millisecondsSince1970(date));
}

void QNAnalysisManager::upload() {
  loadOnce();
  // After close() login is null, so this return also keeps the null session below from being used.
  if (!environment_.login || !environment_.login->hasLogin()) return;
  const int64_t userId = environment_.loginUserId ? environment_.loginUserId() : 0;
  // The batch: the signed-in user's records, then those made while nobody was signed in.
  struct Taken {
    int64_t user;
    std::vector<std::string> list;
  };
  std::vector<Taken> taken;
  for (int64_t user : {userId, int64_t{0}}) {
    auto it = records_.find(user);
    if (it == records_.end() || it->second.empty()) continue;
    // Taking the lists out before sending means a second upload() during the request cannot send
    // the same records again.
    taken.push_back({user, std::move(it->second)});
    records_.erase(it);
    if (user == 0) break;
  }
  auto content = std::make_shared<std::vector<std::string>>();
  for (const Taken& part : taken) content->insert(content->end(), part.list.begin(), part.list.end());
  if (content->empty()) return;
  auto request = VZReportStatReq::initWithType(1, content);
  std::weak_ptr<QNAnalysisManager> weak = weak_from_this();
  environment_.session->sendHttpRequest(request).subscribe(
      [](const std::shared_ptr<qkl::ProtocolStruct>&) {},
      [weak, taken](const qkl::Error& error) {
        auto self = weak.lock();
        if (!self) return;
        QKL_LOG_INFO("statistics upload failed ({}): the batch waits", error.code);
        for (const Taken& part : taken) {
          auto& list = self->records_[part.user];
          list.insert(list.end(), part.list.begin(), part.list.end());
          if (list.size() > kMaxPendingPerUser) list.erase(list.begin(), list.begin() + (list.size() - kMaxPendingPerUser));
        }
        self->save();
        // Going back to the stored date undoes the advance made in add(), so the hour rule can be
        // due again with the next record.
        if (!self->realTimeUpload_) {
          if (auto stored = self->storedUploadDate()) self->lastUploadReportDate_ = *stored;
        }
      },
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The sent records have left records_, so this write also removes them from the store.
        self->save();
        if (!self->realTimeUpload_) self->storeUploadDate(self->lastUploadReportDate_);
      });
}
