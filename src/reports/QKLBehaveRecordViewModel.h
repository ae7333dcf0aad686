#ifndef QKL_REPORTS_QKLBEHAVERECORDVIEWMODEL_H_
#define QKL_REPORTS_QKLBEHAVERECORDVIEWMODEL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/CellIndexPath.h"
#include "foundation/Signal.h"
#include "protocol/reports/ReportsTypes.h"
#include "reports/ReportServices.h"
#include "viewmodel/ViewModel.h"

// One value of one pupil row: its icon, the count given so far and its type.
struct ImageItem {
  std::optional<std::string> url;
  std::optional<std::string> localImageName;
  int32_t value = 0;
  int64_t type = 0;
};

// One pupil row of the record list.
struct QKLPerformanceCellModel {
  std::optional<std::string> title;
  std::optional<std::string> sortKey;
  std::string subTitle;
  std::vector<ImageItem> imageItemArray;
  int64_t subjectId = 0;
  int64_t studentId = 0;
  std::optional<std::string> seatName;
  bool isChecked = false;
};

// The marks a teacher gives to the pupils of one class on one behaviour subject, counted here
// and sent together as behaviour records. Every count starts at 0: the count a configuration
// gives a value is not a pupil's.
// Main thread only.
class QKLBehaveRecordViewModel : public ViewModel {
 public:
  using Row = std::shared_ptr<QKLPerformanceCellModel>;
  using IndexPath = qkl::CellIndexPath;
  // The section of pupils whose names begin with no letter, nameless pupils among them.
  static constexpr const char* kOtherKey = "#";

  explicit QKLBehaveRecordViewModel(qkl::ReportServices services);
  ~QKLBehaveRecordViewModel() override;

  void prepareReportDataWithClassId(int64_t classId, int64_t subjectId);

  int64_t classId() const { return classId_; }
  int64_t subjectedId() const { return subjectedId_; }
  const std::shared_ptr<QKLPerformanceReportSubject>& subject() const { return subject_; }
  const std::vector<std::shared_ptr<QKLPerformanceReport>>& reports() const { return reports_; }
  const std::vector<Row>& itemArray() const { return itemArray_; }
  const std::optional<std::vector<std::string>>& sortKeysArray() const { return sortKeysArray_; }

  std::optional<std::string> titleName() const;
  std::optional<std::string> defaultPresentImageUrlString() const;
  int numberOfSections() const;
  std::optional<std::string> sectionTitleForSection(int section) const;
  int heightForHeaderForSection(int section) const;
  int numberOfRecordItemsInSection(int section) const;
  Row cellModelForIndexPath(IndexPath indexPath) const;
  bool cellCheckedStatusForIndexPath(IndexPath indexPath) const;
  std::optional<std::string> cellTitleForIndexPath(IndexPath indexPath) const;
  std::string cellSubTitleForIndexPath(IndexPath indexPath) const;
  bool isHideSeparatorForIndexPath(IndexPath indexPath) const;
  void reverseRecordStatusForIndexPath(IndexPath indexPath);
  void updateAllRecordStatus(bool checked);
  void giveNegativeRecord();
  void givePositiveRecord();
  int allItemCount() const { return static_cast<int>(itemArray_.size()); }
  int checkedItemCount() const;
  bool hasCheckedItem() const { return checkedItemCount() > 0; }
  bool hasUnSubmitData() const;
  bool ishasAtLeastOneRecord() const;
  static std::optional<std::string> localImageNameWithType(int64_t type);
  std::vector<std::shared_ptr<QKLPerformanceReportRecord>> recordRportArray() const;
  // Sends the records; completes on the reply, then announces the class. While one submission
  // runs, another completes at once with nothing sent.
  qkl::Signal<bool> recordReportSignal();
  bool isSubmitting() const { return submitting_; }

 private:
  const std::vector<Row>* sectionRows(int section) const;
  void give(size_t position);
  void prepareTableViewData();

  qkl::ReportServices services_;
  int64_t classId_ = 0;
  int64_t subjectedId_ = 0;
  std::shared_ptr<QKLPerformanceReportSubject> subject_;
  std::vector<std::shared_ptr<QKLPerformanceReport>> reports_;
  std::vector<Row> itemArray_;
  std::map<std::string, std::vector<Row>> titleDicttionary_;
  std::optional<std::vector<std::string>> sortKeysArray_;
  bool submitting_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

#endif  // QKL_REPORTS_QKLBEHAVERECORDVIEWMODEL_H_
