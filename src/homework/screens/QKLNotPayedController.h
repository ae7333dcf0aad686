#ifndef QKL_HOMEWORK_SCREENS_QKLNOTPAYEDCONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_QKLNOTPAYEDCONTROLLER_H_

#include <QPointer>
#include <memory>

#include "homework/screens/HomeworkScreenServices.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "common/screens/QKLFooterView.h"
#include "homework/screens/QKLHeadView.h"
#include "ui/ViewController.h"

class ZQServiceStatus;

namespace qkl {

class NavigationController;


// The page of an account without a valid review service, shown in place of the review list or the
// analyses: the server's status text, the days left of a trial coupon, an action button (the
// submission screen with a coupon, else the status's page), what the service offers, and the
// consultation telephone with the account's service number. The embedding screen sets the
// status and calls reload().
// Main thread only.
class QKLNotPayedController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr int kServiceRows = 4;

  static std::shared_ptr<QKLNotPayedController> instantiate(HomeworkScreenServices services);
  // The page inside a navigation controller of its own, for presenting it.
  static std::shared_ptr<NavigationController> instantiateWithNavigationBar(HomeworkScreenServices services);
  ~QKLNotPayedController() override;

  void setServiceStatus(std::shared_ptr<ZQServiceStatus> status) { serviceStatus_ = std::move(status); }
  const std::shared_ptr<ZQServiceStatus>& serviceStatus() const { return serviceStatus_; }
  void reload();

  QKLHeadView* headView() const { return headView_; }
  QKLFooterView* footerView() const { return footerView_; }
  TableView* tableView() const { return table_; }
  // The line of service row `row` (0 to 3): its icon and text.
  static const char* serviceIcon(int row);
  static const char* serviceText(int row);

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  explicit QKLNotPayedController(HomeworkScreenServices services);
  void openJumpUrl();
  void openSubmission();
  void sizeEndViews();

  const HomeworkScreenServices services_;
  std::shared_ptr<ZQServiceStatus> serviceStatus_;
  QPointer<TableView> table_;
  QPointer<QKLHeadView> headView_;
  QPointer<QKLFooterView> footerView_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLNOTPAYEDCONTROLLER_H_
