#ifndef QKL_ACCOUNT_SCREENS_QKLROLESELECTEDVIEWCONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_QKLROLESELECTEDVIEWCONTROLLER_H_

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Disposable.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"
#include "ui/TableView.h"

class QKLRoleSelectedViewModel;

namespace qkl {

// The role-switch screen: the account's roles with the current one checked. A tap on another
// role switches to it, resets the per-user data and leaves the screen; a failed switch checks the
// previous role again and shows why.
// Main thread only.
class QKLRoleSelectedViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  // `viewModel` nullptr: one over the running core.
  explicit QKLRoleSelectedViewController(AccountServices services);
  // A screen over `viewModel` (the switch itself needs `services.roleSwitch`).
  QKLRoleSelectedViewController(AccountServices services, std::shared_ptr<QKLRoleSelectedViewModel> viewModel);

  void loadView() override;
  void viewDidLoad() override;

  // Called with the chosen role's display name after a completed switch.
  void setSelectedBlock(std::function<void(const std::string&)> block) { selectedBlock_ = std::move(block); }
  int64_t selectedIndex() const { return selectedIndex_; }
  const std::shared_ptr<QKLRoleSelectedViewModel>& viewModel() const { return viewModel_; }
  TableView* tableView() const { return table_; }

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView&, int) override { return 0.1; }
  double heightForFooter(TableView&, int) override { return 0.1; }
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  AccountServices services_;
  std::shared_ptr<QKLRoleSelectedViewModel> viewModel_;
  std::function<void(const std::string&)> selectedBlock_;
  QPointer<TableView> table_;
  int64_t selectedIndex_ = 0;
  int64_t preSelectedIndex_ = 0;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLROLESELECTEDVIEWCONTROLLER_H_
