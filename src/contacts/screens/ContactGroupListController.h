#ifndef QKL_CONTACTS_SCREENS_CONTACTGROUPLISTCONTROLLER_H_
#define QKL_CONTACTS_SCREENS_CONTACTGROUPLISTCONTROLLER_H_

#include <memory>

#include <QPointer>

#include "contacts/ContactGroupListViewModel.h"
#include "contacts/screens/ContactsServices.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

// The groups of the address book, fetched again on every load and on a pull; a reminder row
// first for a user without a mobile number. A group opens its person list. Main thread only.
class ContactGroupListController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr const char* kServerError = "服务器出错，请稍后再试";
  static constexpr const char* kBindReminder = "尚未绑定手机号，点击绑定";

  explicit ContactGroupListController(ContactsServices services) : services_(std::move(services)) { setTitle("通讯录"); }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  TableView* tableView() const { return table_; }
  const std::shared_ptr<ContactGroupListViewModel>& viewModel() const { return viewModel_; }
  bool hasBindMobile() const { return hasBindMobile_; }
  // The pull's action: fetches the book and, a second later, shows what came of it.
  void refresh();

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  void willDisplayCell(TableView& table, TableViewCell& cell, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  bool isReminder(int section) const { return !hasBindMobile_ && section == 0; }
  void refreshEnded(bool failed);

  ContactsServices services_;
  std::shared_ptr<ContactGroupListViewModel> viewModel_;
  QPointer<TableView> table_;
  bool hasBindMobile_ = true;
  qkl::ScopedDisposable fetching_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTGROUPLISTCONTROLLER_H_
