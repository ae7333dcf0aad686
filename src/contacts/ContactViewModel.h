#ifndef QKL_CONTACTS_CONTACTVIEWMODEL_H_
#define QKL_CONTACTS_CONTACTVIEWMODEL_H_

#include <memory>
#include <string>
#include <vector>

#include "addressbook/AddressBookManager.h"
#include "common/ReactiveViewModel.h"
#include "contacts/InitialLetterIndex.h"

// One group of the address book at a time, in sections by initial letter, for the contact
// screen. Main thread only.
class ContactViewModel : public qkl::ReactiveViewModel {
 public:
  explicit ContactViewModel(std::shared_ptr<AddressBookManager> book) : book_(std::move(book)) {}

  // Takes the manager's current book and its groups; returns the book (null when none).
  std::shared_ptr<QKLAddressBook> haveAddressBook();
  // The first group named `name`, or null.
  std::shared_ptr<QKLGroup> haveGroupWithName(const std::string& name) const;
  // The initial-letter index of that group (empty without such a group).
  InitialLetterIndex haveDataDicWithGroupName(const std::string& name) const;
  std::vector<std::string> haveSortKeysWithGroupName(const std::string& name) const;

  const std::shared_ptr<QKLAddressBook>& addressBook() const { return addressBook_; }
  const std::vector<std::shared_ptr<QKLGroup>>& groupList() const { return groupList_; }
  const std::shared_ptr<AddressBookManager>& addressBookManager() const { return book_; }

 private:
  const std::shared_ptr<AddressBookManager> book_;
  std::shared_ptr<QKLAddressBook> addressBook_;
  std::vector<std::shared_ptr<QKLGroup>> groupList_;
};

#endif  // QKL_CONTACTS_CONTACTVIEWMODEL_H_
