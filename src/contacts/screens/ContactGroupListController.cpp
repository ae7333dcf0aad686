/*
 * Lists the address book's groups, with a reminder row for a user who has no mobile number bound.
 * A pull, or the one triggered at load, fetches the book; the end of the fetch comes back through
 * refreshEnded(), which reloads the rows and stops the indicator. A tap opens the group's persons
 * or the screen for binding a number.
 */
#include "contacts/screens/ContactGroupListController.h"

#include <chrono>

#include "common/screens/QKLUnreadTableViewCell.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/UITableViewSeparator.h"
#include "common/screens/ViewTips.h"
#include "contacts/screens/ContactGroupCell.h"
#include "contacts/screens/ContactPersonListController.h"
#include "foundation/MainQueue.h"
#include "ui/NavigationController.h"

namespace qkl {

void ContactGroupListController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(ContactGroupCell::kIdentifier, [] { return new ContactGroupCell; });
  table_->registerCell("QKLUnreadTableViewCell", [] { return new QKLUnreadTableViewCell; });
  table_->setRowHeight(50);
  setView(table_);
}

void ContactGroupListController::viewDidLoad() {
  viewModel_ = std::make_shared<ContactGroupListViewModel>(services_.addressBook);
  std::shared_ptr<QKLUserInfo> me = services_.me();
  // An empty number counts as none, just as a missing user does.
  hasBindMobile_ = me && me->mobilePhone() && !me->mobilePhone()->empty();
  table_->setSeparatorsVisible(false);
  table_->setDataSource(this);
  table_->setDelegate(this);
  ScrollAttachment* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh);
  pull->setActionHandler([this] { refresh(); });
  // Comes last because refresh() can go straight on to refreshEnded(), which needs the view model;
  // the handler has to be in place too, so that the first load takes the same path as a pull.
  pull->trigger();
}

void ContactGroupListController::refresh() {
  if (!services_.addressBook) {
    // Without an address book the refresh still has to end, or the indicator would keep running.
    refreshEnded(true);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  auto later = [this, alive](bool failed) {
    // The end is put off by a second, so the indicator stays for at least that long even when the
    // answer is quick. The posted task can outlive the controller, hence the weak flag, tested
    // before any member is used.
    MainQueue::current()->postAfter(std::chrono::seconds(1), [this, alive, failed] {
      if (!alive.expired()) refreshEnded(failed);
    });
  };
  // The value sent is ignored: only the error or the completion ends the refresh, and the groups
  // are then read from the view model.
  fetching_ += services_.addressBook->asyncFetch().subscribe([](const bool&) {}, [later](const Error&) { later(true); },
                                                             [later] { later(false); });
}

void ContactGroupListController::refreshEnded(bool failed) {
  // The table may have been destroyed during the wait.
  if (!table_) return;
  if (!failed) {
    viewModel_->reloadGroupList();
    table_->reloadData();
    if (!viewModel_->groupList().empty()) dismissTip(table_);
  }
  ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
  // After a failure, groups already listed stay as they are without a tip; the tip is for a page
  // that has nothing to show.
  if (failed && viewModel_->groupList().empty()) showTip(table_, kServerError, std::nullopt);
}

void ContactGroupListController::viewWillAppear(bool) {
  // Picks up groups that changed while another screen was in front; the rows are reloaded at once
  // because the callbacks index groupList() directly.
  viewModel_->reloadGroupList();
  table_->reloadData();
}

void ContactGroupListController::viewDidAppear(bool) { viewModel_->setActive(true); }

void ContactGroupListController::viewDidDisappear(bool) { viewModel_->setActive(false); }

// The second section exists only for the reminder and holds a single row.
int ContactGroupListController::numberOfSections(TableView&) { return hasBindMobile_ ? 1 : 2; }

int ContactGroupListController::numberOfRows(TableView&, int section) {
  return isReminder(section) ? 1 : static_cast<int>(viewModel_->groupList().size());
}

TableViewCell* ContactGroupListController::cellForRow(TableView& table, const IndexPath& indexPath) {
  if (isReminder(indexPath.section)) {
    auto* cell = static_cast<QKLUnreadTableViewCell*>(table.dequeueReusableCell("QKLUnreadTableViewCell"));
    cell->messageLabel()->setText(QString(kBindReminder));
    return cell;
  }
  auto* cell = static_cast<ContactGroupCell*>(table.dequeueReusableCell(ContactGroupCell::kIdentifier));
  const auto& group = viewModel_->groupList()[static_cast<size_t>(indexPath.row)];
  // A null group keeps an empty row and is not skipped, so that row numbers go on matching
  // groupList(), which didSelectRow() indexes too.
  cell->groupNameLabel()->setText(group ? group->groupName().value_or("") : std::string());
  return cell;
}

void ContactGroupListController::willDisplayCell(TableView& table, TableViewCell& cell, const IndexPath& indexPath) {
  addLineforPlainCell(table, cell, indexPath, 15);
}

void ContactGroupListController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, false);
  NavigationController* navigation = navigationController();
  if (!navigation) return;
  // Handled before groupList() is indexed, because the reminder's row number says nothing about a
  // group.
  if (isReminder(indexPath.section)) {
    if (auto bind = services_.instantiate("QKLBindMobileController")) navigation->pushViewController(bind, true);
    return;
  }
  auto list = std::make_shared<ContactPersonListController>(services_);
  // The group is handed over before the push, so the list has it by the time it is shown.
  list->setGroup(viewModel_->groupList()[static_cast<size_t>(indexPath.row)]);
  list->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(list, true);
}

}  // namespace qkl
