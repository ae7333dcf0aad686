/*
 * Lists the persons of one group under headers by initial letter. viewDidLoad builds index_ from
 * the group, and the table callbacks then read it in two steps: the section number picks a key in
 * index_.keys, and the key picks that section's persons in index_.groupDic. The side index gets
 * the same keys, so its lines match the table's sections. A tap on a row opens the person's
 * particulars, while a tap on the call icon goes through the services' dial.
 */
#include "contacts/screens/ContactPersonListController.h"

#include "common/screens/UIColorHexColors.h"
#include "contacts/ContactRows.h"
#include "contacts/screens/ContactPersonCell.h"
#include "contacts/screens/ContactSectionHeaderView.h"
#include "contacts/screens/ContactSectionIndexView.h"
#include "ui/NavigationController.h"
#include "common/RouteValue.h"

namespace qkl {

void ContactPersonListController::buildData() {
  // Without a group or a person list the index stays as it was, which on the first load means no
  // sections.
  if (group_ && group_->personList()) index_ = InitialLetterIndex::build(*group_->personList());
}

void ContactPersonListController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(ContactPersonCell::kIdentifier, [] { return new ContactPersonCell; });
  table_->registerHeaderFooter(ContactSectionHeaderView::kIdentifier, [] { return new ContactSectionHeaderView; });
  table_->setRowHeight(50);
  setView(table_);
}

void ContactPersonListController::viewDidLoad() {
  setTitle((group_ ? group_->groupName().value_or("") : std::string()) + "通讯录");
  table_->setSeparatorColor(colorWithRGB(0xDDDDDD));
  // Has to come before the data source is set and the keys are handed over, since both read
  // index_.
  buildData();
  table_->setDataSource(this);
  table_->setDelegate(this);
  sectionIndex_ = new ContactSectionIndexView(table_);
  sectionIndex_->setKeys(index_.keys);
  table_->reloadData();
}

void ContactPersonListController::viewDidLayoutSubviews() {
  if (sectionIndex_) sectionIndex_->follow();
}

int ContactPersonListController::numberOfSections(TableView&) { return static_cast<int>(index_.keys.size()); }

int ContactPersonListController::numberOfRows(TableView&, int section) {
  return static_cast<int>(index_.groupDic[index_.keys[static_cast<size_t>(section)]].size());
}

const std::shared_ptr<QKLPerson>& ContactPersonListController::personAt(const IndexPath& indexPath) {
  // The reference points into index_ and holds only until the index is rebuilt; cellForRow
  // therefore copies the pointer.
  return index_.groupDic[index_.keys[static_cast<size_t>(indexPath.section)]][static_cast<size_t>(indexPath.row)];
}

TableViewCell* ContactPersonListController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<ContactPersonCell*>(table.dequeueReusableCell(ContactPersonCell::kIdentifier));
  std::shared_ptr<QKLPerson> person = personAt(indexPath);
  cell->setName(person->name().value_or(""));
  // The same test that dial makes, so the icon appears only for a person whose number yields a
  // link.
  if (telpromptLink(person->tel()).has_value()) {
    ContactsServices services = services_;
    // Captures copies, not the controller or the index path, so the action still dials this person
    // after the list changes. The true asks dial to add the call to the call list.
    cell->setCallable(true, [services, person] { services.dial(person, true); });
  } else {
    // Needed for a recycled cell, which would otherwise still show the icon of its previous
    // person.
    cell->setCallable(false);
  }
  return cell;
}

TableViewHeaderFooterView* ContactPersonListController::viewForHeader(TableView& table, int section) {
  auto* header = static_cast<ContactSectionHeaderView*>(table.dequeueReusableHeaderFooterView(ContactSectionHeaderView::kIdentifier));
  header->setKey(index_.keys[static_cast<size_t>(section)]);
  return header;
}

void ContactPersonListController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  NavigationController* navigation = navigationController();
  if (!navigation) return;
  std::shared_ptr<ViewController> particulars = services_.instantiate("PersonalParticularsController");
  // The cast gives null for a missing screen and for one that takes no route values; the latter is
  // still pushed, just without the user id.
  if (auto* routed = dynamic_cast<RouteTarget*>(particulars.get())) {
    routed->setRouteValue("userId", RouteValue(personAt(indexPath)->userId()));
  }
  if (particulars) navigation->pushViewController(particulars, true);
  services_.record("80000_01");
}

}  // namespace qkl
