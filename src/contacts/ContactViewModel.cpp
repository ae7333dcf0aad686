/*
 * Keeps a copy of the address book's group list and answers lookups by group name from it.
 * haveAddressBook() has to run first, and again to pick up a changed book, because the lookups
 * read only groupList_.
 */
#include "contacts/ContactViewModel.h"

std::shared_ptr<QKLAddressBook> ContactViewModel::haveAddressBook() {
  addressBook_ = book_ ? book_->addressBook() : nullptr;
  // Cleared first, so that a missing book or group list leaves no groups of the former book
  // behind.
  groupList_.clear();
  if (addressBook_ && addressBook_->groupList()) groupList_ = *addressBook_->groupList();
  return addressBook_;
}

std::shared_ptr<QKLGroup> ContactViewModel::haveGroupWithName(const std::string& name) const {
  for (const auto& group : groupList_) {
    if (group && group->groupName() == name) return group;
  }
  return nullptr;
}

InitialLetterIndex ContactViewModel::haveDataDicWithGroupName(const std::string& name) const {
  std::shared_ptr<QKLGroup> group = haveGroupWithName(name);
  if (!group || !group->personList()) return {};
  return InitialLetterIndex::build(*group->personList());
}

std::vector<std::string> ContactViewModel::haveSortKeysWithGroupName(const std::string& name) const {
  // Builds the whole index on each call.
  return haveDataDicWithGroupName(name).keys;
}
