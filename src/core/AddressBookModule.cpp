/*
 * Makes both managers over the same two closures, one sending through the session, the other
 * asking the storage for the user database at each call, and publishes them as shared instances.
 * build must run before the user-data methods, which use the managers without a test.
 */
#include "core/AddressBookModule.h"

#include "addressbook/AddressBookManager.h"
#include "addressbook/QKLReceiverListManager.h"
#include "core/ClientCore.h"
#include "transport/QKLThriftSession.h"

AddressBookModule::~AddressBookModule() {
  // The shared instance is withdrawn only if build made a manager here.
  if (addressBook_) AddressBookManager::setSharedInstance(nullptr);
  if (receivers_) QKLReceiverListManager::setSharedInstance(nullptr);
}

void AddressBookModule::build(ClientCore& core) {
  QKLStorageManager* storage = &core.storage();
  QKLThriftSession* session = &core.session();
  auto sender = [session](std::shared_ptr<qkl::ProtocolStruct> request) { return session->sendHttpRequest(std::move(request)); };
  auto store = [storage] { return storage->userDB(); };
  addressBook_ = AddressBookManager::create(sender, store);
  receivers_ = QKLReceiverListManager::create(sender, store);
  AddressBookManager::setSharedInstance(addressBook_);
  QKLReceiverListManager::setSharedInstance(receivers_);
}

void AddressBookModule::userDataLoaded() {
  addressBook_->loadAddressBook();
  receivers_->restore();
}

void AddressBookModule::userDataCleaned() {
  addressBook_->clear();
  receivers_->clear();
}

void AddressBookModule::roleSwitched() {
  addressBook_->loadAddressBook();
  receivers_->restore();
}
