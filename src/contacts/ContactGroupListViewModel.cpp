/*
 * Copies the group list out of the current address book, at construction and again on each reload.
 */
#include "contacts/ContactGroupListViewModel.h"

ContactGroupListViewModel::ContactGroupListViewModel(std::shared_ptr<AddressBookManager> book) : book_(std::move(book)) {
  reloadGroupList();
}

void ContactGroupListViewModel::reloadGroupList() {
  if (!book_ || !book_->addressBook()) return;
  const auto& groups = book_->addressBook()->groupList();
  // A book without a group list empties the copy.
  groupList_ = groups ? *groups : GroupList();
}
