#ifndef QKL_REPORTS_QKLBEHAVECATEGORYVIEWMODEL_H_
#define QKL_REPORTS_QKLBEHAVECATEGORYVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Signal.h"
#include "reports/ReportServices.h"
#include "viewmodel/ViewModel.h"

class QKLPerformanceReportSubject;

// The behaviour subjects (categories) of one of the teacher's classes that are not graduated.
// Main thread only.
class QKLBehaveCategoryViewModel : public ViewModel {
 public:
  using ClassList = qkl::ReportServices::ClassList;

  explicit QKLBehaveCategoryViewModel(qkl::ReportServices services);
  ~QKLBehaveCategoryViewModel() override;

  int64_t classId() const { return classId_; }
  void setClassId(int64_t classId) { classId_ = classId; }
  const ClassList& classList() const { return classList_; }
  const std::shared_ptr<qkl::ReportServices::BehaviourConfig>& behaviourConfigs() const { return behaviourConfigs_; }

  // Takes a copy of every class that is not graduated, in order, and completes; or the error.
  qkl::Signal<bool> fetchClassList();
  qkl::Signal<bool> fetchPerformanceConfig();

  // Chooses the class to show as the screen does: the given class when there are 2 classes or
  // more (its name, or none when it is not among them), the only one, or else the first. Answers
  // the name for the title; none when there is no class or the given one is not listed.
  std::optional<std::string> chooseClass();

  int numberOfBehaveCategory() const;
  std::optional<std::string> nameOfBehaveCategoryAtIndexPath(int row) const;
  // The compatible subject id of the row; -1 outside the rows.
  int64_t subjectIdWithIndex(int row) const;

 private:
  std::shared_ptr<QKLPerformanceReportSubject> categoryAt(int row) const;

  qkl::ReportServices services_;
  int64_t classId_ = 0;
  ClassList classList_;
  std::shared_ptr<qkl::ReportServices::BehaviourConfig> behaviourConfigs_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

#endif  // QKL_REPORTS_QKLBEHAVECATEGORYVIEWMODEL_H_
