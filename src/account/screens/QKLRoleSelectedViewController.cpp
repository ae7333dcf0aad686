/*
 * Lists the roles of the view model and switches to the one tapped. The check mark moves at once,
 * before the switch has finished: selectedIndex_ holds the new row and preSelectedIndex_ the one
 * to return to on failure. Completion resets the per-user data, reports the role's name and pops
 * the screen.
 */
#include "account/screens/QKLRoleSelectedViewController.h"

#include "account/QKLRoleSelectedViewModel.h"
#include "account/QKLRoleSwitchManager.h"
#include "account/screens/QKLRoleSelectedTableViewCell.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/ErrorReason.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

namespace qkl {

// services is copied here, not moved, because the view model's argument reads its members in the
// same call and the order of evaluation is not fixed.
QKLRoleSelectedViewController::QKLRoleSelectedViewController(AccountServices services)
    : QKLRoleSelectedViewController(services, std::make_shared<QKLRoleSelectedViewModel>(QKLRoleSelectedViewModel::Services{
                                                   services.session, services.login, services.cookies, services.profile,
                                                   services.cancelAllRequests})) {}

QKLRoleSelectedViewController::QKLRoleSelectedViewController(AccountServices services,
                                                             std::shared_ptr<QKLRoleSelectedViewModel> viewModel)
    : services_(std::move(services)), viewModel_(std::move(viewModel)) {
  setHidesBottomBarWhenPushed(true);
}

void QKLRoleSelectedViewController::loadView() {
  table_ = new TableView(TableViewStyle::kGrouped);
  table_->registerCell(QKLRoleSelectedTableViewCell::kIdentifier, [] { return new QKLRoleSelectedTableViewCell; });
  table_->setRowHeight(44);
  setView(table_);
}

void QKLRoleSelectedViewController::viewDidLoad() {
  setTitle("切换角色");
  // Must come before reloadData, as cellForRow compares each row with selectedIndex_.
  selectedIndex_ = preSelectedIndex_ = viewModel_->selectedIndex();
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->reloadData();
}

int QKLRoleSelectedViewController::numberOfRows(TableView&, int) {
  return static_cast<int>(viewModel_->roleList().size());
}

TableViewCell* QKLRoleSelectedViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  // The cast relies on loadView having registered this cell class under the identifier.
  auto* cell = static_cast<QKLRoleSelectedTableViewCell*>(table.dequeueReusableCell(QKLRoleSelectedTableViewCell::kIdentifier));
  cell->nameLabel()->setText(viewModel_->roleNameWithIndexPath(indexPath.row).value_or(""));
  cell->setIsChecked(indexPath.row == selectedIndex_);
  return cell;
}

void QKLRoleSelectedViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath);
  // A tap on the current role only clears the row's highlight; no switch is started.
  if (indexPath.row == selectedIndex_) return;
  // With role 0 current and row 2 tapped, preSelectedIndex_ becomes 0 and selectedIndex_ 2; an
  // error sets selectedIndex_ back to 0 and reloads the table.
  preSelectedIndex_ = selectedIndex_;
  selectedIndex_ = indexPath.row;
  table.reloadData();
  StatusOverlay::showBusy("角色切换中...");
  // The handlers hold the screen weakly, so a pending switch does not keep it alive.
  std::weak_ptr<ViewController> weak = weak_from_this();
  const int64_t row = indexPath.row;
  subscriptions_.add(viewModel_->switchUserWithIndexPath(row).subscribe(
      [](const bool&) {},
      [weak](const Error& error) {
        auto self = std::static_pointer_cast<QKLRoleSelectedViewController>(weak.lock());
        if (self) {
          self->selectedIndex_ = self->preSelectedIndex_;
          self->table_->reloadData();
        }
        // Shown even when the screen is gone, since the failure still concerns the user.
        StatusOverlay::showError(QString::fromStdString(errorMessage(error)));
      },
      [weak, row, roleSwitch = services_.roleSwitch] {
        // Runs whether or not the screen still exists: the switch has taken place, so the reset
        // may not depend on it.
        if (roleSwitch) roleSwitch->resetAfterSwitch();
        auto self = std::static_pointer_cast<QKLRoleSelectedViewController>(weak.lock());
        // The block is called before the pop, while the screen is still in its navigation
        // controller.
        if (self && self->selectedBlock_) self->selectedBlock_(self->viewModel_->roleNameWithIndexPath(row).value_or(""));
        StatusOverlay::dismiss();
        if (self && self->navigationController()) self->navigationController()->popViewController(true);
      }));
}

}  // namespace qkl
