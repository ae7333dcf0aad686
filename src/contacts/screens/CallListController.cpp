/*
 * Shows the recent calls in a table and keeps it in step with the view model's list. Each list
 * that arrives is copied to rows_ and the table reloaded, with a tip in place of rows when it is
 * empty. A tap on a row's button dials through the services, while a tap on the row itself pushes
 * the person's page.
 */
#include "contacts/screens/CallListController.h"

#include "common/QKLTimeAgo.h"
#include "common/RouteValue.h"
#include "common/screens/UITableViewSeparator.h"
#include "common/screens/ViewTips.h"
#include "contacts/ContactRows.h"
#include "contacts/screens/CallPersonCell.h"
#include "ui/NavigationController.h"

namespace qkl {

void CallListController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(CallPersonCell::kIdentifier, [] { return new CallPersonCell; });
  table_->setRowHeight(50);
  setView(table_);
}

void CallListController::viewDidLoad() {
  viewModel_ = std::make_shared<CallListViewModel>(services_.calls);
  table_->setTableFooterView(new QWidget());
  table_->setSeparatorsVisible(false);
  table_->setDataSource(this);
  table_->setDelegate(this);
  following_ += viewModel_->latestMonthCallPersons().values().subscribeNext([this](const CallPersonsManager::CallList& calls) {
    rows_ = calls;
    // The table may be destroyed before the subscription ends; rows_ is still brought up to date.
    if (!table_) return;
    if (rows_.empty()) {
      // Reloaded for an empty list too, so that the rows of the former list go before the tip is
      // put up.
      table_->reloadData();
      showTip(table_, kEmpty, std::string("null_phone"));
      return;
    }
    dismissTip(table_);
    table_->setTableFooterView(new QWidget());
    table_->reloadData();
  });
}

// viewModel_ is made in viewDidLoad(), so that has to run before either of the appearance
// callbacks.
void CallListController::viewDidAppear(bool) { viewModel_->setActive(true); }

void CallListController::viewDidDisappear(bool) { viewModel_->setActive(false); }

int CallListController::numberOfRows(TableView&, int) { return static_cast<int>(rows_.size()); }

TableViewCell* CallListController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<CallPersonCell*>(table.dequeueReusableCell(CallPersonCell::kIdentifier));
  // The row is not range-checked: it has to come from the count that numberOfRows() gave for this
  // same rows_.
  std::shared_ptr<CallPerson> call = rows_[static_cast<size_t>(indexPath.row)];
  const std::shared_ptr<QKLPerson>& person = call->person();
  cell->nameLabel()->setText(person ? person->name().value_or("") : std::string());
  cell->timeLabel()->setText(call->callTime() ? qklShortDateString(*call->callTime()) : std::string());
  // Uses the dial link's own rule, so a text without a digit, such as "-", hides the button just
  // as a missing number does.
  const bool callable = person && telpromptLink(person->tel()).has_value();
  cell->callButton()->setVisible(callable);
  if (callable) {
    ContactsServices services = services_;
    // The action holds its own copies of the services and the person, so it still calls the person
    // of this row after rows_ is replaced.
    cell->callButton()->setTapAction([services, person] { services.dial(person, true); });
  }
  return cell;
}

void CallListController::willDisplayCell(TableView& table, TableViewCell& cell, const IndexPath& indexPath) {
  addLineforPlainCell(table, cell, indexPath, 15);
}

void CallListController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  NavigationController* navigation = navigationController();
  const auto& person = rows_[static_cast<size_t>(indexPath.row)]->person();
  if (!navigation || !person) return;
  std::shared_ptr<ViewController> particulars = services_.instantiate("PersonalParticularsController");
  // The cast of a null pointer gives null, so a screen that could not be made is passed over here
  // and again at the push. The user id is set before the push, so the screen has it when it is
  // shown.
  if (auto* routed = dynamic_cast<RouteTarget*>(particulars.get())) routed->setRouteValue("userId", RouteValue(person->userId()));
  if (particulars) navigation->pushViewController(particulars, true);
}

}  // namespace qkl
