/*
 * Declares a table page that is its own table's data source and delegate. loadView() makes the
 * table, then viewDidLoad() makes the view model and subscribes to its calls. Each list received
 * replaces rows_, and the table callbacks answer from that.
 */
#ifndef QKL_CONTACTS_SCREENS_CALLLISTCONTROLLER_H_
#define QKL_CONTACTS_SCREENS_CALLLISTCONTROLLER_H_

#include <memory>

#include <QPointer>

#include "contacts/CallListViewModel.h"
#include "contacts/screens/ContactsServices.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

// The calls of the last month, newest first; a row calls again or opens the person's
// particulars. A call recorded anywhere shows at once. Main thread only.
class CallListController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr const char* kEmpty = "没有通话记录";

  explicit CallListController(ContactsServices services) : services_(std::move(services)) { setTitle("通话记录"); }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  TableView* tableView() const { return table_; }
  // Null until viewDidLoad() has run.
  const std::shared_ptr<CallListViewModel>& viewModel() const { return viewModel_; }

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  void willDisplayCell(TableView& table, TableViewCell& cell, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  ContactsServices services_;
  std::shared_ptr<CallListViewModel> viewModel_;
  // What the callbacks index by row; a change needs a reloadData(), or the table would ask for
  // rows by an outdated count.
  CallPersonsManager::CallList rows_;
  // A QPointer turns null by itself when the widget is destroyed, which the subscription's handler
  // relies on.
  QPointer<TableView> table_;
  // Declared last and so destroyed first, while the rows_ and table_ that the handler uses still
  // exist.
  qkl::ScopedDisposable following_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CALLLISTCONTROLLER_H_
