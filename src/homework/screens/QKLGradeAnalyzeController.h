#ifndef QKL_HOMEWORK_SCREENS_QKLGRADEANALYZECONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_QKLGRADEANALYZECONTROLLER_H_

#include <QPointer>
#include <functional>
#include <memory>

#include "common/screens/PagedListControls.h"
#include "foundation/Disposable.h"
#include "homework/QKLGradeAnalyzeModel.h"
#include "homework/screens/HomeworkScreenServices.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

namespace qkl {

class ImageView;
class QKLLearningAnalysisController;

// One learning analysis in the list: its title, its time and a red dot until it is read.
// Main thread only.
class QKLGradeAnalyzeCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLGradeAnalyzeCell";
  QKLGradeAnalyzeCell();

  Label* title() const { return title_; }
  Label* time() const { return time_; }
  ImageView* redDot() const { return redDot_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  Label* title_;
  Label* time_;
  ImageView* redDot_;
};

// The list of the parent's learning analyses, with the service's bar above it (the tip bar, or
// the yellow bar of a service that expires soon until it is tapped that day), the service's
// introduction row, the service number and the consultation telephone. After each fetch it asks
// its container for the page the service status calls for; a failed fetch changes no page.
// Main thread only.
class QKLGradeAnalyzeController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr double kIntroductionHeight = 150;

  static std::shared_ptr<QKLGradeAnalyzeController> instantiate(HomeworkScreenServices services);
  ~QKLGradeAnalyzeController() override;

  void setContainer(QKLLearningAnalysisController* container) { container_ = container; }
  const std::shared_ptr<QKLGradeAnalyzeModel>& viewModel() const { return viewModel_; }
  TableView* tableView() const { return table_; }
  Label* serviceNum() const { return serviceNum_; }
  Button* telBtn() const { return telBtn_; }
  bool isShowServiceTip() const { return isShowServiceTip_; }
  bool isShowYellowBar() const { return isShowYellowBar_; }

  void fetch(bool loadMore);
  void showTopintroductionCell();
  // The yellow bar's action: records the day, opens the status's page and hides the bar.
  void yellowBarTapped();

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView& table, int section) override;
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  explicit QKLGradeAnalyzeController(HomeworkScreenServices services);
  void afterFetch(bool failed);
  void openJumpUrl();

  const HomeworkScreenServices services_;
  std::shared_ptr<QKLGradeAnalyzeModel> viewModel_;
  QKLLearningAnalysisController* container_ = nullptr;
  QPointer<TableView> table_;
  QPointer<Label> serviceNum_;
  QPointer<Button> telBtn_;
  bool isShowServiceTip_ = false;
  bool isShowYellowBar_ = false;
  bool loadedOnce_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ScopedDisposable subscriptions_;
  ScopedDisposable fetching_;
  std::unique_ptr<PagedListControls> paging_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLGRADEANALYZECONTROLLER_H_
