#ifndef QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGLISTCONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGLISTCONTROLLER_H_

#include <QPointer>
#include <memory>

#include "common/screens/PagedListControls.h"
#include "foundation/Disposable.h"
#include "homework/screens/HomeworkScreenServices.h"
#include "homework/screens/QKLHomeworkCheckingListViewModel.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace qkl {

class QKLNotPayedController;

// The parent's homework submitted for review ("homeworkreview"): one section per homework, the
// submit button while the service is valid, and by the service status an empty-list tip, a bar
// pinned over the list (the tip bar, or the yellow bar of a service that expires soon until it
// is tapped that day), the service introduction row, or the service page over the whole screen.
// A homework row opens its reviewed papers. Leaving the screen stops every voice playing.
// Main thread only.
class QKLHomeworkCheckingListController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static std::shared_ptr<QKLHomeworkCheckingListController> instantiate(HomeworkScreenServices services);
  ~QKLHomeworkCheckingListController() override;

  const std::shared_ptr<QKLHomeworkCheckingListViewModel>& viewModel() const { return viewModel_; }
  TableView* tableView() const { return table_; }
  QWidget* topTipView() const { return topTipView_; }
  QKLNotPayedController* notPayedController() const { return notPayed_.get(); }
  bool isSubmitButtonShown() const { return submitShown_; }

  void fetch(bool loadMore);
  void openSubmission();
  void showServiceTipView();
  void hideTipView();
  void hideFullScreenTipView();
  void hideTopTipView();

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView& table, int section) override;
  double heightForFooter(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  explicit QKLHomeworkCheckingListController(HomeworkScreenServices services);
  void redraw();
  void setSubmitShown(bool shown);
  void placeOverlays();

  const HomeworkScreenServices services_;
  std::shared_ptr<QKLHomeworkCheckingListViewModel> viewModel_;
  QPointer<View> root_;
  QPointer<TableView> table_;
  QPointer<QWidget> topTipView_;
  std::shared_ptr<QKLNotPayedController> notPayed_;
  bool submitShown_ = false;
  bool appeared_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ScopedDisposable subscriptions_;
  ScopedDisposable fetching_;
  std::unique_ptr<PagedListControls> paging_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGLISTCONTROLLER_H_
