#ifndef QKL_CORE_CONTACTSMODULE_H_
#define QKL_CORE_CONTACTSMODULE_H_

#include <memory>

#include "core/ClientModule.h"

class CallPersonsManager;

// The contacts in the client core: the call records over the user store, which each read takes
// from the store of the user signed in at the time. While it lives its manager is the running
// one (CallPersonsManager::sharedManager()).
class ContactsModule : public ClientModule {
 public:
  ~ContactsModule() override;

  void build(ClientCore& core) override;

  const std::shared_ptr<CallPersonsManager>& calls() const { return calls_; }

 private:
  std::shared_ptr<CallPersonsManager> calls_;
};

#endif  // QKL_CORE_CONTACTSMODULE_H_
