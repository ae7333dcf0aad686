#ifndef QKL_REPORTS_QKLBEHAVEBROWSEVIEWMODEL_H_
#define QKL_REPORTS_QKLBEHAVEBROWSEVIEWMODEL_H_

#include <cstdint>
#include <map>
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

class QKLTip;

// The behaviour reports of one class, page by page, each fitted to the class's configured
// subjects: one section per report, one cell per subject, header totals per kind of mark.
// Main thread only.
class QKLBehaveBrowseViewModel : public ViewModel {
 public:
  using ReportList = std::vector<std::shared_ptr<QKLPerformanceReport>>;
  using ClassList = qkl::ReportServices::ClassList;
  using IndexPath = qkl::CellIndexPath;

  explicit QKLBehaveBrowseViewModel(qkl::ReportServices services);
  ~QKLBehaveBrowseViewModel() override;

  int64_t classId() const { return classId_; }
  void setClassId(int64_t classId) { classId_ = classId; }
  const std::shared_ptr<ClassList>& classList() const { return classList_; }
  const std::shared_ptr<qkl::ReportServices::BehaviourConfig>& behaviourConfigs() const { return behaviourConfigs_; }
  const std::shared_ptr<ReportList>& reportArray() const { return reportArray_; }
  const std::shared_ptr<QKLCommonPageContext>& context() const { return context_; }
  const std::optional<bool>& hasMore() const { return hasMore_; }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  int32_t privilegeStatus() const { return privilegeStatus_; }
  const std::shared_ptr<QKLTip>& tip() const { return tip_; }
  const std::optional<std::string>& buyUrl() const { return buyUrl_; }
  // Whether a page is on its way; another load meanwhile sends nothing.
  bool isLoading() const { return loading_ != nullptr; }

  // Appends the user's classes to classList (made empty first) and completes; or the error.
  qkl::Signal<bool> fetchClassList();
  // Takes the behaviour configuration over and completes; or the error.
  qkl::Signal<bool> fetchPerformanceConfig();
  // Loads one page of classId's reports and sends the whole list; or the request's error. While
  // a page is on its way, completes at once without loading. A page that clearReports()
  // overtook is dropped: the subscription completes without a value.
  qkl::Signal<std::shared_ptr<ReportList>> fetchBehaviourPeportSignal();

  int reportCount() const;
  // Empties the list, forgets the cursor and drops the page on its way.
  void clearReports();
  bool canRecordBehave() const;

  int cellCountForReportForIndex(int section) const;
  int valuesCountForIndexPath(IndexPath indexPath) const;
  std::optional<std::string> cellTitleStringForIndexPath(IndexPath indexPath) const;
  std::optional<std::string> cellValueStringForIndexPath(IndexPath indexPath, int valueIndex) const;
  std::optional<std::string> cellImageUrlForIndexPath(IndexPath indexPath, int valueIndex) const;
  int valueTypeWithIndex(int index) const;
  std::optional<std::string> headerTotalCountWithSection(int section, int valueType) const;
  std::optional<std::string> headerImageUrlwithValueType(int valueType) const;
  std::optional<std::string> defaultPresentImageUrlString() const;
  // None for no index path (section 0).
  std::optional<std::string> studentNameWithIndexPath(std::optional<IndexPath> indexPath) const;
  std::optional<std::string> firstLabelTextWithIndexPath(IndexPath indexPath) const;
  std::optional<std::string> seconedLabelTextWithIndexPath(IndexPath indexPath) const;
  void reverseReprotStatusWithIndexPath(IndexPath indexPath);
  // REQUIRES: section in range.
  bool showDetailForSection(int section) const;
  std::shared_ptr<std::vector<std::shared_ptr<QKLPerformanceReportComment>>> commentsWithSection(int section) const;
  void updateOrInsertCellCountPerRow(unsigned count, unsigned section);
  unsigned getCellCountPerRowForSection(unsigned section) const;

  // The screen's title after a page: "<name>的<subTitle>", or the subtitle alone without a name.
  std::string titleWithSubTitle(const std::string& subTitle) const;

 private:
  struct Load;

  std::shared_ptr<QKLPerformanceReport> reportAt(int section) const;
  std::shared_ptr<QKLPerformanceReportSubject> subjectAt(IndexPath indexPath) const;
  std::shared_ptr<QKLPerformanceReportConfig> currentConfig() const;
  void merge(const QKLGetPerformanceReportRsp& page);

  qkl::ReportServices services_;
  int64_t classId_ = 0;
  std::shared_ptr<ClassList> classList_;
  std::shared_ptr<qkl::ReportServices::BehaviourConfig> behaviourConfigs_;
  std::shared_ptr<ReportList> reportArray_;
  std::shared_ptr<QKLCommonPageContext> context_;
  std::optional<bool> hasMore_;
  bool loadMore_ = false;
  int32_t privilegeStatus_ = 0;
  std::shared_ptr<QKLTip> tip_;
  std::optional<std::string> buyUrl_;
  std::map<std::string, unsigned> cellCountPerRowDict_;
  std::shared_ptr<Load> loading_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

#endif  // QKL_REPORTS_QKLBEHAVEBROWSEVIEWMODEL_H_
