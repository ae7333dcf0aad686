#ifndef QKL_REPORTS_STATISTICSVIEWMODELS_H_
#define QKL_REPORTS_STATISTICSVIEWMODELS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/CellIndexPath.h"
#include "foundation/Signal.h"
#include "protocol/reports/ReportsTypes.h"
#include "reports/ReportServices.h"
#include "viewmodel/ViewModel.h"

namespace qkl {

// The integer of a count text: leading spaces, a sign and digits; 0 for anything else or a value
// beyond 32 bits.
int32_t countFromText(const std::optional<std::string>& text);

}  // namespace qkl

// The school's use of behaviour recording, from one reply. Main thread only.
class QKLCount4BehaviorViewModel : public ViewModel {
 public:
  explicit QKLCount4BehaviorViewModel(qkl::ReportServices services);
  ~QKLCount4BehaviorViewModel() override;
  const std::shared_ptr<QKLBehaviorCount>& countForBehavior() const { return countForBehavior_; }
  // Asks for the statistics; a reply with them replaces the held ones. Sends the reply, then
  // completes; or the error.
  qkl::Signal<std::shared_ptr<qkl::ProtocolStruct>> getCountForBehavior();

 private:
  qkl::ReportServices services_;
  std::shared_ptr<QKLBehaviorCount> countForBehavior_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The school's published homework, from one reply. Main thread only.
class HomeworkStatisticsViewModel : public ViewModel {
 public:
  explicit HomeworkStatisticsViewModel(qkl::ReportServices services);
  ~HomeworkStatisticsViewModel() override;
  const std::shared_ptr<QKLHomeworkCount>& homeworkStatistics() const { return homeworkStatistics_; }
  qkl::Signal<std::shared_ptr<qkl::ProtocolStruct>> getHomeworkStatistics();

 private:
  qkl::ReportServices services_;
  std::shared_ptr<QKLHomeworkCount> homeworkStatistics_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The statistics class by class: the homework each class received. Each load replaces the rows.
// Main thread only.
class QKLStatisticHomeworkClassListModel : public ViewModel {
 public:
  using IndexPath = qkl::CellIndexPath;
  explicit QKLStatisticHomeworkClassListModel(qkl::ReportServices services);
  ~QKLStatisticHomeworkClassListModel() override;

  // Loads the list; completes once it is held, or fails.
  virtual qkl::Signal<bool> fetchClassList();
  virtual int classCount() const;
  virtual std::optional<std::string> classNameWithIndexpath(IndexPath indexPath) const;
  // "无新增" for exactly "0", else the count text unchanged.
  virtual std::optional<std::string> countItemWithIndexpath(IndexPath indexPath) const;
  virtual int64_t classIdWithIndexpath(IndexPath indexPath) const;

 protected:
  qkl::Signal<bool> load(std::shared_ptr<qkl::ProtocolStruct> request,
                         std::function<bool(const std::shared_ptr<qkl::ProtocolStruct>&)> take);
  qkl::ReportServices services_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 private:
  std::shared_ptr<std::vector<std::shared_ptr<QKLHomeworkCountListItem>>> countItemList_;
};

// The statistics class by class: the days each class had behaviour recorded.
class QKLStatisticBehaveClassListModel : public QKLStatisticHomeworkClassListModel {
 public:
  using QKLStatisticHomeworkClassListModel::QKLStatisticHomeworkClassListModel;
  qkl::Signal<bool> fetchClassList() override;
  int classCount() const override;
  std::optional<std::string> classNameWithIndexpath(IndexPath indexPath) const override;
  // "未使用" for exactly "0", else the count text unchanged.
  std::optional<std::string> countItemWithIndexpath(IndexPath indexPath) const override;
  int64_t classIdWithIndexpath(IndexPath indexPath) const override;

 private:
  std::shared_ptr<QKLBehaviorCountListItem> rowAt(IndexPath indexPath) const;
  std::shared_ptr<std::vector<std::shared_ptr<QKLBehaviorCountListItem>>> countItemList_;
};

#endif  // QKL_REPORTS_STATISTICSVIEWMODELS_H_
