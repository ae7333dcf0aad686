#ifndef QKL_REPORTS_SCREENS_QKLREPORTPARENTCONTROLLER_H_
#define QKL_REPORTS_SCREENS_QKLREPORTPARENTCONTROLLER_H_

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "common/RouteValue.h"
#include "foundation/Disposable.h"
#include "reports/QKLReportParentViewModel.h"
#include "reports/screens/ReportScreenServices.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/TableViewHeaderFooterView.h"
#include "ui/ViewController.h"

namespace qkl {

// The head of a report block: a behaviour variant (title and a button) or a score variant (the
// exam's name and date).
class QKLReportHeader : public TableViewHeaderFooterView {
 public:
  static constexpr const char* kIdentifier = "QKLReportHeader";
  explicit QKLReportHeader(QWidget* parent = nullptr);
  View* behaviourHeader() const { return behaviourHeader_; }
  Label* behavioursTitleLabel() const { return behavioursTitleLabel_; }
  Button* rightButton() const { return rightButton_; }
  View* scoreHeader() const { return scoreHeader_; }
  Label* scoreTitleLabel() const { return scoreTitleLabel_; }
  Label* dateLabel() const { return dateLabel_; }
  // 0: the behaviour variant, 1: the score variant; other values change nothing.
  void setHeaderType(int type);

 protected:
  void layoutSubviews() override;

 private:
  View* behaviourHeader_;
  Label* behavioursTitleLabel_;
  Button* rightButton_;
  View* scoreHeader_;
  Label* scoreTitleLabel_;
  Label* dateLabel_;
};

// The foot of an exam block with the button to its report page.
class QKLReportFooter : public TableViewHeaderFooterView {
 public:
  static constexpr const char* kIdentifier = "QKLReportFooter";
  explicit QKLReportFooter(QWidget* parent = nullptr);
  Button* detailButton() const { return detailButton_; }
  int section = 0;
  std::function<void(int section)> onDetail;
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  Button* detailButton_;
};

// The exam summaries of the signed-in pupil or a parent's child: a block per exam with its name
// and date, a grid of its entries and the button to its report page; more on scrolling to the end.
// Main thread only.
class QKLReportParentController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr double kMinimumCellWidth = 74;
  static constexpr double kItemHeight = 64;

  static std::shared_ptr<QKLReportParentController> instantiate(ReportScreenServices services);
  ~QKLReportParentController() override;

  QKLReportParentViewModel* viewModel() const { return viewModel_.get(); }
  TableView* collectionView() const { return table_; }
  int defaultColumCount() const { return defaultColumCount_; }
  void refreshReport();
  // The width of the section's cells and how many share a grid row.
  double itemWidthForSection(int section, int* perRow);
  void openDetail(int section);

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override { return kItemHeight; }
  double heightForHeader(TableView& table, int section) override;
  double heightForFooter(TableView& table, int section) override { return 44; }
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;
  TableViewHeaderFooterView* viewForFooter(TableView& table, int section) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  explicit QKLReportParentController(ReportScreenServices services);
  void pageArrived();
  void loadFailed(const Error& error);
  double availableWidth() const;

  const ReportScreenServices services_;
  std::unique_ptr<QKLReportParentViewModel> viewModel_;
  QPointer<TableView> table_;
  int defaultColumCount_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ScopedDisposable subscriptions_;
  ScopedDisposable loading_;
  // Leaves on a completed role switch; declared last, so it ends first.
  ScopedDisposable closing_;
};

}  // namespace qkl

#endif  // QKL_REPORTS_SCREENS_QKLREPORTPARENTCONTROLLER_H_
