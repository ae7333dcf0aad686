/*
 * Fetches analyses page by page into one list and keeps the service status of the last accepted
 * reply. PagedList decides whether a request may start and whether its reply still counts, so a
 * request carries its page through filter, error and completion. The needShow methods derive the
 * screen from the list's emptiness and the status's state alone.
 */
#include "homework/QKLGradeAnalyzeModel.h"

#include "common/DateFormatter.h"
#include "foundation/Clock.h"
#include "protocol/zq/ZqTypes.h"
#include "storage/KeyValueStore.h"

namespace qkl {

QKLGradeAnalyzeModel::QKLGradeAnalyzeModel(HomeworkServices services) : services_(std::move(services)) {}

// Ending the requests runs their completion step, which uses pages_, so it must happen while the
// members still exist.
QKLGradeAnalyzeModel::~QKLGradeAnalyzeModel() { ended_.sendNext(true); }

int32_t QKLGradeAnalyzeModel::state() const { return serviceStatus_ ? serviceStatus_->state() : 0; }

Signal<std::shared_ptr<ZQGetLearningAnalysisListRsp>> QKLGradeAnalyzeModel::getLearningAnalysisList() {
  const auto page = pages_.begin(loadMore_);
  if (!page) return Signal<std::shared_ptr<ZQGetLearningAnalysisListRsp>>::empty();
  auto request = std::make_shared<ZQGetLearningAnalysisListReq>();
  if (page->cursor) request->setPage(page->cursor);
  return services_.request<ZQGetLearningAnalysisListRsp>(request)
      .takeUntil(ended_.signal())
      .filter([this, page = *page](const std::shared_ptr<ZQGetLearningAnalysisListRsp>& reply) {
        // Runs before the list is touched, so a dropped reply changes neither the list nor the
        // status.
        return pages_.accept(page, reply->page(), reply->hasMore());
      })
      .doNext([this, more = page->loadMore()](const std::shared_ptr<ZQGetLearningAnalysisListRsp>& reply) {
        // A first page replaces the list, a next page is appended.
        if (!more) analysisList_.clear();
        if (reply->analysisList()) {
          for (const auto& analysis : *reply->analysisList()) {
            if (analysis) analysisList_.push_back(analysis);
          }
        }
        serviceStatus_ = reply->serviceStatus();
        hasMore_.setValue(reply->hasMore());
      })
      .doError([this, page = *page](const Error&) {
        // An overtaken request that fails must not disturb the newer one, yet its error still
        // reaches the subscriber.
        if (!pages_.isCurrent(page)) return;
        pages_.end(page);
        hasMore_.setValue(false);
      })
      .doCompleted([this, page = *page] { pages_.end(page); });
}

bool QKLGradeAnalyzeModel::markRead(int64_t analysisId) {
  for (const auto& analysis : analysisList_) {
    if (analysis->analysisId() == analysisId) {
      analysis->setHasRead(true);
      return true;
    }
  }
  return false;
}

// For states 0 to 4 exactly one of this, the empty view and the content view holds: state 3 gives
// this view with an empty list and the content view with entries.
bool QKLGradeAnalyzeModel::needShowFullSreenView() const {
  const int32_t s = state();
  if (!analysisList_.empty()) return s == 1;
  return s == 0 || s == 1 || s == 3;
}

bool QKLGradeAnalyzeModel::needShowEmptyView() const {
  const int32_t s = state();
  return analysisList_.empty() && (s == 2 || s == 4);
}

bool QKLGradeAnalyzeModel::needShowContentView() const {
  const int32_t s = state();
  return !analysisList_.empty() && (s == 0 || s == 2 || s == 3 || s == 4);
}

bool QKLGradeAnalyzeModel::needShowTipsView() const { return !analysisList_.empty() && state() != 2; }

bool QKLGradeAnalyzeModel::isExpiredSoon() const { return state() == 4; }

bool QKLGradeAnalyzeModel::isTouchedToday() const {
  auto store = services_.userStore();
  if (!store) return false;
  return store->get<std::string>(kClickTimeKey) == getCurrentCalendar();
}

void QKLGradeAnalyzeModel::touchToday() {
  // The date itself is stored, so the record lapses at midnight without being cleared.
  if (auto store = services_.userStore()) store->put(kClickTimeKey, getCurrentCalendar());
}

std::string QKLGradeAnalyzeModel::createTime(int64_t secondsSince1970) {
  static const DateFormatter formatter("yyyy-MM-dd HH:mm", "", "");
  return formatter.stringFromDate(Clock::TimePoint(std::chrono::seconds(secondsSince1970)));
}

std::string QKLGradeAnalyzeModel::getCurrentCalendar() {
  static const DateFormatter formatter("yyyy-MM-dd", "", "");
  return formatter.stringFromDate(Clock::current().now());
}

}  // namespace qkl
