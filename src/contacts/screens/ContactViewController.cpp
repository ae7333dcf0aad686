/*
 * Shows one group of the address book at a time, by initial letter, and lets the title switch
 * between groups. Data comes from the view model, either at once when the book has already loaded
 * or after a fetch. arrangeTitle then chooses between a plain title and a tappable one and shows
 * the first group through showGroup. That method replaces groupDic_, which the table callbacks
 * read by section key and row, and passes the same keys to the side index.
 */
#include "contacts/screens/ContactViewController.h"

#include "common/screens/PopoverView.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "common/screens/ViewTips.h"
#include "contacts/screens/ContactSectionHeaderView.h"
#include "contacts/screens/ContactSectionIndexView.h"
#include "contacts/screens/PersonInfoViewController.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

namespace qkl {

void ContactViewController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell("ContactCell", [] {
    auto* cell = new TableViewCell(TableViewCellStyle::kDefault, "ContactCell");
    cell->textLabel()->setTextFont(systemFont(14));
    return cell;
  });
  table_->registerHeaderFooter(ContactSectionHeaderView::kIdentifier, [] { return new ContactSectionHeaderView; });
  table_->setRowHeight(44);
  setView(table_);
}

void ContactViewController::viewDidLoad() {
  viewModel_ = std::make_shared<ContactViewModel>(services_.addressBook);
  table_->setDataSource(this);
  table_->setDelegate(this);
  // Created before arrangeTitle runs, because showGroup hands it the keys.
  sectionIndex_ = new ContactSectionIndexView(table_);
  if (services_.addressBook && services_.addressBook->hasLoaded()) {
    viewModel_->haveAddressBook();
  } else if (services_.addressBook) {
    // The callbacks use this, so the subscription is held in fetching_, a member of the
    // controller.
    fetching_ += services_.addressBook->asyncFetch().subscribe(
        [](const bool&) {}, [this](const Error&) { if (table_) showTip(table_, kServerError, std::nullopt); },
        [this] {
          viewModel_->haveAddressBook();
          // The arrangement was chosen before the book came: choose it again now that groups exist.
          arrangeTitle();
          // arrangeTitle returns before its own reload when there are no groups; this one covers
          // that case too.
          if (table_) table_->reloadData();
        });
  }
  // Also runs while a fetch is still open, so the screen has a settled title state before the book
  // arrives.
  arrangeTitle();
}

void ContactViewController::arrangeTitle() {
  const auto& groups = viewModel_->groupList();
  const std::string first = groups.empty() || !groups[0] ? std::string() : groups[0]->groupName().value_or("");
  if (groups.size() < 2) {
    // No groups, or one whose name is the plain title: nothing to choose from. The navigation
    // item owns the title view and lets it go.
    navigationItem()->setTitleView(nullptr);
    // Cleared here as well, so that a later run with two or more groups makes a new title view
    // whatever becomes of the old one.
    titleView_ = nullptr;
    // With no groups the title, groupName_ and groupDic_ keep their values.
    if (groups.empty()) return;
    setTitle(first);
    showGroup(first);
    return;
  }
  // A title view from an earlier run is reused; only its text and its tap action are set again.
  if (!titleView_) {
    titleView_ = QKLNavigationTitleView::instantiateWithTitle(first, {});
    navigationItem()->setTitleView(titleView_);
  }
  titleView_->titleLabel()->setText(first);
  showGroup(first);
  titleView_->setClickedBlock([this](bool up) { titleTapped(up); });
}

void ContactViewController::showGroup(const std::string& name) {
  groupName_ = name;
  // Must be replaced before the reload below, since the row and section callbacks read it.
  groupDic_ = viewModel_->haveDataDicWithGroupName(name);
  if (sectionIndex_) sectionIndex_->setKeys(groupDic_.keys);
  if (table_) table_->reloadData();
}

void ContactViewController::titleTapped(bool up) {
  // Only the turn to up opens a popover; the turn back needs no work here.
  if (!up || !titleView_) return;
  auto* popover = new PopoverView();
  for (const auto& group : viewModel_->groupList()) {
    const std::string name = group ? group->groupName().value_or("") : std::string();
    // The name is captured by value because the loop's variable is gone by the time an entry is
    // tapped.
    popover->addTitle(name, Image(), [this, name] {
      if (titleView_) titleView_->titleLabel()->setText(name);
      showGroup(name);
    });
  }
  // The closing action may run after the title view is gone, so it holds a guarded pointer of its
  // own and not the controller.
  QPointer<QKLNavigationTitleView> title = titleView_;
  popover->showFromView(titleView_.data(), true, [title] {
    if (title) title->setArrowDown();
  });
}

void ContactViewController::viewDidLayoutSubviews() {
  if (sectionIndex_) sectionIndex_->follow();
}

int ContactViewController::numberOfSections(TableView&) { return static_cast<int>(groupDic_.keys.size()); }

int ContactViewController::numberOfRows(TableView&, int section) {
  // The section number is an index into keys, without a range check, so it must come from a table
  // reloaded since groupDic_ last changed.
  return static_cast<int>(groupDic_.groupDic[groupDic_.keys[static_cast<size_t>(section)]].size());
}

TableViewCell* ContactViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  TableViewCell* cell = table.dequeueReusableCell("ContactCell");
  const auto& person = groupDic_.groupDic[groupDic_.keys[static_cast<size_t>(indexPath.section)]][static_cast<size_t>(indexPath.row)];
  cell->textLabel()->setText(person->name().value_or(""));
  return cell;
}

TableViewHeaderFooterView* ContactViewController::viewForHeader(TableView& table, int section) {
  auto* header = static_cast<ContactSectionHeaderView*>(table.dequeueReusableHeaderFooterView(ContactSectionHeaderView::kIdentifier));
  header->setKey(groupDic_.keys[static_cast<size_t>(section)]);
  return header;
}

void ContactViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  // The row is deselected even when there is no navigation controller to push onto.
  table.deselectRow(indexPath, false);
  if (!navigationController()) return;
  auto details = std::make_shared<PersonInfoViewController>(services_);
  // The person and the bottom bar setting are both given before the push, so they are in place
  // when the screen appears.
  details->setPerson(groupDic_.groupDic[groupDic_.keys[static_cast<size_t>(indexPath.section)]][static_cast<size_t>(indexPath.row)]);
  details->setHidesBottomBarWhenPushed(true);
  navigationController()->pushViewController(details, true);
}

}  // namespace qkl
