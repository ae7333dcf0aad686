/*
 * Fetches the organisation and class groups, holds them in memory and writes them to the user
 * store that was open when the request went out. create() calls restore() at once, so stored lists
 * are there before a first fetch. A reply must pass the store check; then its members are named
 * after their groups, the held lists are replaced and stored, and the reply goes to the
 * subscriber. A mutex guards the shared instance pointer, not the lists.
 */
#include "addressbook/QKLReceiverListManager.h"

#include <mutex>

#include "foundation/Log.h"
#include "storage/KeyValueStore.h"

namespace {

std::mutex receiverListMutex;
std::shared_ptr<QKLReceiverListManager> sharedReceiverList;  // guarded by receiverListMutex

// Writes into the member objects themselves, so the lists held, stored and sent afterwards all see
// the name. Null lists, groups and members are skipped.
void nameMembers(const std::shared_ptr<QKLReceiverListManager::Groups>& groups) {
  if (!groups) return;
  for (const auto& group : *groups) {
    if (!group || !group->memberList()) continue;
    for (const auto& member : *group->memberList()) {
      if (member) member->setParentName(group->groupName());
    }
  }
}

}  // namespace

std::shared_ptr<QKLReceiverListManager> QKLReceiverListManager::sharedInstance() {
  std::lock_guard lock(receiverListMutex);
  return sharedReceiverList;
}

void QKLReceiverListManager::setSharedInstance(std::shared_ptr<QKLReceiverListManager> manager) {
  std::lock_guard lock(receiverListMutex);
  sharedReceiverList = std::move(manager);
}

std::shared_ptr<QKLReceiverListManager> QKLReceiverListManager::create(AddressBookManager::Sender sender,
                                                                       AddressBookManager::StoreProvider provider) {
  std::shared_ptr<QKLReceiverListManager> manager(new QKLReceiverListManager(std::move(sender), std::move(provider)));
  manager->restore();
  return manager;
}

void QKLReceiverListManager::restore() {
  std::shared_ptr<KeyValueStore> store = provider_ ? provider_() : nullptr;
  organizations_ = store ? store->get<std::shared_ptr<Groups>>(kOrganizationsKey).value_or(nullptr) : nullptr;
  classes_ = store ? store->get<std::shared_ptr<Groups>>(kClassesKey).value_or(nullptr) : nullptr;
}

void QKLReceiverListManager::clear() {
  organizations_.reset();
  classes_.reset();
}

qkl::Signal<std::shared_ptr<QKLGetReceiverListRsp>> QKLReceiverListManager::asyncFetchReceiverList() {
  using Reply = std::shared_ptr<QKLGetReceiverListRsp>;
  std::weak_ptr<QKLReceiverListManager> weak = weak_from_this();
  return qkl::Signal<Reply>::create([weak](const qkl::Subscriber<Reply>& subscriber) -> qkl::Disposable {
    auto self = weak.lock();
    // A manager that is gone or has no sender ends the signal with neither a value nor an error.
    if (!self || !self->sender_) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    // Taken at subscription and held weakly, so a pending request does not keep the store alive.
    std::weak_ptr<KeyValueStore> fetchedFor = self->provider_ ? self->provider_() : nullptr;
    return self->sender_(std::make_shared<QKLGetReceiverListReq>())
        .subscribe(
            [weak, fetchedFor, subscriber](const std::shared_ptr<qkl::ProtocolStruct>& value) {
              auto self = weak.lock();
              if (!self) return;
              std::shared_ptr<KeyValueStore> current = self->provider_ ? self->provider_() : nullptr;
              // With no store at subscription, fetchedFor locks to null and differs from any open
              // store, so that reply is dropped too. The subscriber then gets only the completion.
              if (!current || current->isClosed() || current != fetchedFor.lock()) {
                QKL_LOG_INFO("GetReceiverListRsp answered after the user store changed; the reply is dropped");
                return;
              }
              auto reply = std::dynamic_pointer_cast<QKLGetReceiverListRsp>(value);
              if (!reply) return;
              nameMembers(reply->organizations());
              nameMembers(reply->classes());
              self->organizations_ = reply->organizations();
              self->classes_ = reply->classes();
              // A null list replaces the held one but is not written, so the earlier stored copy
              // stays.
              if (self->organizations_) current->put(kOrganizationsKey, self->organizations_);
              if (self->classes_) current->put(kClassesKey, self->classes_);
              subscriber.sendNext(reply);
            },
            [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
            [subscriber] { subscriber.sendCompleted(); });
  });
}
