#ifndef QKL_CONTACTS_CONTACTGROUPLISTVIEWMODEL_H_
#define QKL_CONTACTS_CONTACTGROUPLISTVIEWMODEL_H_

#include <memory>
#include <vector>

#include "addressbook/AddressBookManager.h"
#include "common/ReactiveViewModel.h"

// The groups of the address book, as the group list shows them.
// Main thread only.
class ContactGroupListViewModel : public qkl::ReactiveViewModel {
 public:
  using GroupList = std::vector<std::shared_ptr<QKLGroup>>;

  // Takes the book's groups at once. `book` may be null (no groups, ever).
  explicit ContactGroupListViewModel(std::shared_ptr<AddressBookManager> book);

  // Takes the groups of the current book; without a book the list stays as it is.
  void reloadGroupList();
  const GroupList& groupList() const { return groupList_; }
  const std::shared_ptr<AddressBookManager>& addressBookManager() const { return book_; }

 private:
  const std::shared_ptr<AddressBookManager> book_;
  GroupList groupList_;
};

#endif  // QKL_CONTACTS_CONTACTGROUPLISTVIEWMODEL_H_
