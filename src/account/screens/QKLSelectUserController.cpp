/*
 * Shows the view model's users as rows and passes the chosen one on to a SetPwdViewController. The
 * opener sets the verification code, action id and change type beforehand; they are stored here
 * untouched until a row is tapped.
 */
#include "account/screens/QKLSelectUserController.h"

#include "account/QKLSelectUserViewModel.h"
#include "account/screens/QKLSelectUserCell.h"
#include "account/screens/SetPwdViewController.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace qkl {

void QKLSelectUserController::loadView() {
  table_ = new TableView(TableViewStyle::kGrouped);
  table_->registerCell(QKLSelectUserCell::kIdentifier, [] { return new QKLSelectUserCell; });
  table_->setRowHeight(44);
  setView(table_);
}

void QKLSelectUserController::viewDidLoad() {
  // Created before the table gets its data source, because the row count and the cells are read
  // from it.
  viewModel_ = std::make_shared<QKLSelectUserViewModel>();
  setTitle("选择帐号");
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->reloadData();
}

// The view model is active only between appearing and disappearing; both calls need viewDidLoad to
// have run.
void QKLSelectUserController::viewDidAppear(bool) { viewModel_->setActive(true); }

void QKLSelectUserController::viewDidDisappear(bool) { viewModel_->setActive(false); }

int QKLSelectUserController::numberOfRows(TableView&, int) { return static_cast<int>(viewModel_->users().size()); }

// The row is used as an index without a range check. It is valid because numberOfRows counts the
// same list, so a change to that list calls for a reload.
TableViewCell* QKLSelectUserController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = table.dequeueReusableCell(QKLSelectUserCell::kIdentifier);
  // The row names its account, so that the user can tell the accounts apart.
  cell->textLabel()->setText(viewModel_->users()[static_cast<size_t>(indexPath.row)]);
  return cell;
}

std::string QKLSelectUserController::titleForHeader(TableView&, int) { return kHeader; }

// The new screen gets all its values before it is pushed. Without a navigation controller it is
// simply released when this method returns.
void QKLSelectUserController::didSelectRow(TableView&, const IndexPath& indexPath) {
  auto next = std::make_shared<SetPwdViewController>(services_);
  next->setVerifyCode(verifyCode_);
  next->setActionID(actionID_);
  next->setChangeType(changeType_);
  next->setAccount(viewModel_->users()[static_cast<size_t>(indexPath.row)]);
  if (navigationController()) navigationController()->pushViewController(next, true);
}

}  // namespace qkl
