#ifndef QKL_CONTACTS_SCREENS_CONTACTVIEWCONTROLLER_H_
#define QKL_CONTACTS_SCREENS_CONTACTVIEWCONTROLLER_H_

#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "common/screens/QKLNavigationTitleView.h"

#include "contacts/ContactViewModel.h"
#include "contacts/screens/ContactsServices.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

class ContactSectionIndexView;
class QKLNavigationTitleView;

// One group of the address book at a time by initial letter; with several groups the title
// opens a popover of them. A contact opens its details. Main thread only.
class ContactViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr const char* kServerError = "服务器出错，请稍后再试";

  explicit ContactViewController(ContactsServices services) : services_(std::move(services)) {}

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  TableView* tableView() const { return table_; }
  const std::shared_ptr<ContactViewModel>& viewModel() const { return viewModel_; }
  QKLNavigationTitleView* titleView() const { return titleView_; }
  const std::string& groupName() const { return groupName_; }
  // Shows the group named `name`.
  void showGroup(const std::string& name);
  // The title's tap: opens the popover of the groups on `up`.
  void titleTapped(bool up);

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView&, int) override { return 20; }
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void arrangeTitle();

  ContactsServices services_;
  std::shared_ptr<ContactViewModel> viewModel_;
  QPointer<TableView> table_;
  // Owned by the navigation item (parentless until a navigation bar shows it).
  QPointer<QKLNavigationTitleView> titleView_;
  ContactSectionIndexView* sectionIndex_ = nullptr;
  std::string groupName_;
  InitialLetterIndex groupDic_;
  qkl::ScopedDisposable fetching_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTVIEWCONTROLLER_H_
