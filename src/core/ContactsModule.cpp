#include "core/ContactsModule.h"

#include "contacts/CallPersonsManager.h"
#include "core/ClientCore.h"

ContactsModule::~ContactsModule() {
  if (calls_) CallPersonsManager::setSharedManager(nullptr);
}

void ContactsModule::build(ClientCore& core) {
  QKLStorageManager* storage = &core.storage();
  calls_ = std::make_shared<CallPersonsManager>([storage] { return storage->userDB(); });
  CallPersonsManager::setSharedManager(calls_);
}
