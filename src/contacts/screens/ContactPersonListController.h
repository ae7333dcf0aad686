#ifndef QKL_CONTACTS_SCREENS_CONTACTPERSONLISTCONTROLLER_H_
#define QKL_CONTACTS_SCREENS_CONTACTPERSONLISTCONTROLLER_H_

#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "contacts/InitialLetterIndex.h"
#include "contacts/screens/ContactsServices.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

class ContactSectionIndexView;

// The persons of one group by initial letter, with a section index, a call button for each
// person with a number, and the person's particulars on a tap. The index is built once, when
// the screen loads. Main thread only.
class ContactPersonListController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  explicit ContactPersonListController(ContactsServices services) : services_(std::move(services)) {}

  // REQUIRES: set before the screen loads.
  void setGroup(std::shared_ptr<QKLGroup> group) { group_ = std::move(group); }
  const std::shared_ptr<QKLGroup>& group() const { return group_; }
  const InitialLetterIndex& index() const { return index_; }
  const std::vector<std::string>& keys() const { return index_.keys; }
  void buildData();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  TableView* tableView() const { return table_; }
  ContactSectionIndexView* sectionIndex() const { return sectionIndex_; }

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView&, int) override { return 22; }
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  const std::shared_ptr<QKLPerson>& personAt(const IndexPath& indexPath);

  ContactsServices services_;
  std::shared_ptr<QKLGroup> group_;
  InitialLetterIndex index_;
  QPointer<TableView> table_;
  ContactSectionIndexView* sectionIndex_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTPERSONLISTCONTROLLER_H_
