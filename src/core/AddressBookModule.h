#ifndef QKL_CORE_ADDRESSBOOKMODULE_H_
#define QKL_CORE_ADDRESSBOOKMODULE_H_

#include <memory>

#include "core/ClientModule.h"

class AddressBookManager;
class QKLReceiverListManager;

// The address book and the school's receiver lists in the client core: made over the service session and the user store, read
// again from the new user's store at sign-in and after a role switch, let go at sign-out. While
// it lives its managers are the running ones (AddressBookManager::sharedInstance(),
// QKLReceiverListManager::sharedInstance()).
class AddressBookModule : public ClientModule {
 public:
  ~AddressBookModule() override;

  void build(ClientCore& core) override;
  void userDataLoaded() override;
  void userDataCleaned() override;
  void roleSwitched() override;

  const std::shared_ptr<AddressBookManager>& addressBook() const { return addressBook_; }
  const std::shared_ptr<QKLReceiverListManager>& receivers() const { return receivers_; }

 private:
  std::shared_ptr<AddressBookManager> addressBook_;
  std::shared_ptr<QKLReceiverListManager> receivers_;
};

#endif  // QKL_CORE_ADDRESSBOOKMODULE_H_
