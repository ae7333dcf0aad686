#ifndef QKL_ACTIVITY_SCREENS_QKLACTIVITYLISTCONTROLLER_H_
#define QKL_ACTIVITY_SCREENS_QKLACTIVITYLISTCONTROLLER_H_

#include <memory>

#include <QPointer>

#include "activity/QKLActivityListViewModel.h"
#include "activity/screens/ActivityScreenServices.h"
#include "activity/screens/QKLActivityCell.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

class QKLActivityCell;

// The signed-in user's activities as cards; a card opens its detail. Teachers get "发活动",
// school staff a menu with the statistics and publishing, decided by the role at each load.
// Follows the published, changed and deleted activities.
// Main thread only.
class QKLActivityListController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr const char* kEmpty = "还没有活动哦~";
  static constexpr const char* kGuideKey = "activityList_createActivity";
  static constexpr const char* kGuideVersion = "4.1.0";

  explicit QKLActivityListController(ActivityScreenServices services) : services_(std::move(services)) {}
  ~QKLActivityListController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void refresh();
  void loadMore();
  // The publish button's action (teachers) and the staff menu's choices.
  void createActivity();
  void openStatistics();
  void showStaffMenu();

  TableView* tableView() const { return table_; }
  const std::shared_ptr<QKLActivityListViewModel>& viewModel() const { return viewModel_; }

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void afterLoad(bool hasMore);
  void setRightButton();
  void showFeatureGuideViewIfNeed();

  ActivityScreenServices services_;
  std::shared_ptr<QKLActivityListViewModel> viewModel_;
  QPointer<TableView> table_;
  // The template cell that measures every row.
  std::unique_ptr<QKLActivityCell> templateCell_;
  bool refreshing_ = false;
  ScopedDisposable following_;
  ScopedDisposable loads_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_QKLACTIVITYLISTCONTROLLER_H_
