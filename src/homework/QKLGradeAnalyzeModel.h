#ifndef QKL_HOMEWORK_QKLGRADEANALYZEMODEL_H_
#define QKL_HOMEWORK_QKLGRADEANALYZEMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/PagedList.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Error.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "homework/HomeworkServices.h"

class ZQGetLearningAnalysisListRsp;
class ZQLearningAnalysis;
class ZQPageData;
class ZQServiceStatus;

namespace qkl {

// The learning analyses of the signed-in parent, page by page, with the account's service status,
// which decides what the analysis screen shows: the list, the page of an account without a valid
// service, or the page of an account that has the service and no analysis yet.
//
// A failed fetch keeps the list, the status and the page, and ends its signal with the error
// after `hasMore` became false. The yellow bar's day record is the calendar date, kept per user.
// Main thread only; a reply that comes after the model went is dropped.
class QKLGradeAnalyzeModel : public ReactiveViewModel {
 public:
  using Analyses = std::vector<std::shared_ptr<ZQLearningAnalysis>>;
  static constexpr const char* kClickTimeKey = "clickTime";

  explicit QKLGradeAnalyzeModel(HomeworkServices services);
  ~QKLGradeAnalyzeModel() override;

  const Analyses& analysisList() const { return analysisList_; }
  const std::shared_ptr<ZQServiceStatus>& serviceStatus() const { return serviceStatus_; }
  // The status's state, 0 without a status.
  int32_t state() const;
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  // None until the first fetch ends; every fetch's end assigns it.
  const Property<std::optional<bool>>& hasMore() const { return hasMore_; }

  // One page: the next when `loadMore`, else the first. The kind and the cursor are taken now; a
  // next page that cannot be asked now (see PagedList) is an empty signal, and a reply overtaken by
  // a later refresh is dropped (its signal completes without a value).
  Signal<std::shared_ptr<ZQGetLearningAnalysisListRsp>> getLearningAnalysisList();
  // Marks the analysis read; false when no entry has that id.
  bool markRead(int64_t analysisId);

  bool needShowTipsView() const;
  bool needShowFullSreenView() const;
  bool needShowEmptyView() const;
  bool needShowContentView() const;
  bool isExpiredSoon() const;
  bool isTouchedToday() const;
  // Records today as the day the yellow bar was tapped.
  void touchToday();

  // "yyyy-MM-dd HH:mm" in local time.
  static std::string createTime(int64_t secondsSince1970);
  // Today as "yyyy-MM-dd" (calendar year) in local time.
  static std::string getCurrentCalendar();

 private:
  const HomeworkServices services_;
  Analyses analysisList_;
  std::shared_ptr<ZQServiceStatus> serviceStatus_;
  PagedList<ZQPageData> pages_;
  bool loadMore_ = false;
  Property<std::optional<bool>> hasMore_;
  const Subject<bool> ended_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_QKLGRADEANALYZEMODEL_H_
