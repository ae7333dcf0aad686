#ifndef QKL_ADDRESSBOOK_QKLRECEIVERLISTMANAGER_H_
#define QKL_ADDRESSBOOK_QKLRECEIVERLISTMANAGER_H_

#include <functional>
#include <memory>
#include <vector>

#include "addressbook/AddressBookManager.h"
#include "foundation/Signal.h"
#include "protocol/notices/NoticesTypes.h"

// The school's receiver list as the receiver pickers show it: the staff organisations and the
// class groups, each member named after its group (parentName) so that one person in two groups
// can be told apart. Kept in the user store under "QKLReceiverListManager_organizations" and
// "QKLReceiverListManager_classes".
//
// Like the address book, a reply for another user store than the one it was asked from is
// dropped. Main thread only.
class QKLReceiverListManager : public std::enable_shared_from_this<QKLReceiverListManager> {
 public:
  static constexpr const char* kOrganizationsKey = "QKLReceiverListManager_organizations";
  static constexpr const char* kClassesKey = "QKLReceiverListManager_classes";
  using Groups = std::vector<std::shared_ptr<QKLGroupV2>>;

  static std::shared_ptr<QKLReceiverListManager> sharedInstance();
  static void setSharedInstance(std::shared_ptr<QKLReceiverListManager> manager);

  // A manager over `provider`, restored from its current store.
  static std::shared_ptr<QKLReceiverListManager> create(AddressBookManager::Sender sender,
                                                        AddressBookManager::StoreProvider provider);

  // Each subscription sends one "GetReceiverListReq"; the reply's members get their group's name,
  // both lists are kept and stored, then the reply is sent and the signal completes. A failure
  // ends it with the sender's error and changes nothing.
  qkl::Signal<std::shared_ptr<QKLGetReceiverListRsp>> asyncFetchReceiverList();
  // Reads both lists from the current user store (none when nothing is stored).
  void restore();
  // Lets go of both lists (sign-out); the stored copies stay.
  void clear();

  const std::shared_ptr<Groups>& organizations() const { return organizations_; }
  const std::shared_ptr<Groups>& classes() const { return classes_; }

 private:
  QKLReceiverListManager(AddressBookManager::Sender sender, AddressBookManager::StoreProvider provider)
      : sender_(std::move(sender)), provider_(std::move(provider)) {}

  const AddressBookManager::Sender sender_;
  const AddressBookManager::StoreProvider provider_;
  std::shared_ptr<Groups> organizations_;
  std::shared_ptr<Groups> classes_;
};

#endif  // QKL_ADDRESSBOOK_QKLRECEIVERLISTMANAGER_H_
