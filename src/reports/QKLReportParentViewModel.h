#ifndef QKL_REPORTS_QKLREPORTPARENTVIEWMODEL_H_
#define QKL_REPORTS_QKLREPORTPARENTVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/CellIndexPath.h"
#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "protocol/reports/ReportsTypes.h"
#include "reports/ReportServices.h"
#include "viewmodel/ViewModel.h"

// The exam summaries published for the signed-in pupil (or a parent's child), page by page: one
// section per exam, one cell per entry, each labelled from the score configuration.
// Main thread only.
class QKLReportParentViewModel : public ViewModel {
 public:
  using ReportList = std::vector<std::shared_ptr<QKLExamInfo>>;
  using IndexPath = qkl::CellIndexPath;

  explicit QKLReportParentViewModel(qkl::ReportServices services);
  ~QKLReportParentViewModel() override;

  const std::shared_ptr<ReportList>& reportArray() const { return reportArray_; }
  const std::shared_ptr<QKLCommonPageContext>& context() const { return context_; }
  const std::optional<bool>& hasMore() const { return hasMore_; }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  const std::shared_ptr<qkl::ReportServices::ScoreConfig>& scoreConfigs() const { return scoreConfigs_; }
  bool isLoading() const { return loading_; }

  // Takes the score configuration over and sends it; or the error.
  qkl::Signal<std::shared_ptr<qkl::ReportServices::ScoreConfig>> fetchScoreConfig();
  // Loads the page after the held cursor and sends the whole list; or the request's error.
  // While a page is on its way, completes at once without loading: the same cursor twice would
  // append its page twice.
  qkl::Signal<std::shared_ptr<ReportList>> fetchScorePeportSignal();

  int reportCount() const;
  // The name in the title: a pupil's nickname, else the family name; none without a user.
  std::optional<std::string> studentName() const;
  // "<name>的成绩报告", or "成绩报告" without a name.
  std::string title() const;
  // The id the report page is asked for: a pupil's own user id, else the family id.
  int64_t reportUserId() const;
  int64_t examIdForIndexPath(IndexPath indexPath) const;
  int scoreCellCountForReportIndex(int index) const;
  std::optional<std::string> scoreCellTitleStringForIndexPath(IndexPath indexPath) const;
  std::optional<std::string> scoreCellValueStringForIndexPath(IndexPath indexPath) const;
  std::optional<std::string> scoreTimeStringForIndexPath(IndexPath indexPath) const;
  std::optional<std::string> scoreHeaderStringForIndexPath(IndexPath indexPath) const;
  bool isShowScoreDetailButtonForSection(int section) const;

 private:
  std::shared_ptr<QKLExamInfo> examAt(int section) const;
  std::shared_ptr<QKLExamIdToData> entryAt(IndexPath indexPath) const;

  qkl::ReportServices services_;
  std::shared_ptr<ReportList> reportArray_;
  std::shared_ptr<QKLCommonPageContext> context_;
  std::optional<bool> hasMore_;
  bool loadMore_ = false;
  bool loading_ = false;
  std::shared_ptr<qkl::ReportServices::ScoreConfig> scoreConfigs_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The address of the score report page of one exam: https on `host` (a base such as
// "https://school.example:8444/"), the exam and user ids, then "qua". None when the host is not an
// https address: the page is handed the user's token through the bridge.
std::optional<std::string> scoreReportAddress(const std::string& host, int64_t examId, int64_t userId, const std::string& qua);

#endif  // QKL_REPORTS_QKLREPORTPARENTVIEWMODEL_H_
