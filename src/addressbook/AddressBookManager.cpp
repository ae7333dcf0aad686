/*
 * Keeps an address book in memory with a lookup by user id, backed by a key-value store. create
 * loads the stored copy first, so lookups can answer before any request; asyncFetch later replaces
 * the book, saves it and rebuilds the map. The store is asked from the provider at each use, so it
 * can change with the user.
 */
#include "addressbook/AddressBookManager.h"

#include <chrono>
#include <mutex>

#include "foundation/Log.h"
#include "storage/KeyValueStore.h"

namespace {

// Guards the shared pointer only, not the book or map inside the manager.
std::mutex sharedMutex;
std::shared_ptr<AddressBookManager> sharedManager;  // guarded by sharedMutex

}  // namespace

std::shared_ptr<AddressBookManager> AddressBookManager::sharedInstance() {
  std::lock_guard lock(sharedMutex);
  return sharedManager;
}

void AddressBookManager::setSharedInstance(std::shared_ptr<AddressBookManager> manager) {
  std::lock_guard lock(sharedMutex);
  sharedManager = std::move(manager);
}

AddressBookManager::AddressBookManager(Sender sender, StoreProvider provider)
    : sender_(std::move(sender)), provider_(std::move(provider)) {}

// asyncFetch uses weak_from_this, which is empty for an object no shared_ptr owns, so managers are
// made here.
std::shared_ptr<AddressBookManager> AddressBookManager::create(Sender sender, StoreProvider provider) {
  std::shared_ptr<AddressBookManager> manager(new AddressBookManager(std::move(sender), std::move(provider)));
  manager->loadAddressBook();
  return manager;
}

qkl::Signal<bool> AddressBookManager::asyncFetch() {
  std::weak_ptr<AddressBookManager> weak = weak_from_this();
  return qkl::Signal<bool>::create([weak](const qkl::Subscriber<bool>& subscriber) -> qkl::Disposable {
    auto self = weak.lock();
    if (!self || !self->sender_) {
      // Without a manager or sender the signal completes with no value and no error.
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    // Remembers the store in use when the request is sent, weakly, so that a pending request does
    // not keep it alive.
    std::weak_ptr<KeyValueStore> fetchedFor = self->provider_ ? self->provider_() : nullptr;
    return self->sender_(std::make_shared<QKLGetAddressBookReq>())
        .subscribe(
            [weak, fetchedFor](const std::shared_ptr<qkl::ProtocolStruct>& value) {
              auto self = weak.lock();
              if (!self) return;
              std::shared_ptr<KeyValueStore> current = self->provider_ ? self->provider_() : nullptr;
              // If store A has given way to store B before the answer comes, the pointers differ
              // and A's contacts are neither shown nor saved under B.
              if (!current || current->isClosed() || current != fetchedFor.lock()) {
                QKL_LOG_INFO("GetAddressBookRsp answered after the user store changed; the reply is dropped");
                return;
              }
              auto reply = std::dynamic_pointer_cast<QKLGetAddressBookRsp>(value);
              // A reply of another type, or one without a book, leaves null here: save then writes
              // nothing and the map ends up empty.
              self->addressBook_ = reply ? reply->addressBook() : nullptr;
              self->save();
              self->generateAddressMap();
            },
            [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
            [subscriber] { subscriber.sendCompleted(); });
  });
}

void AddressBookManager::fetch() {
  asyncFetch().subscribe([](const bool&) {}, [](const qkl::Error&) {}, [] {});
}

void AddressBookManager::loadAddressBook() {
  std::shared_ptr<KeyValueStore> store = provider_ ? provider_() : nullptr;
  std::optional<std::shared_ptr<QKLAddressBook>> stored;
  if (store) stored = store->get<std::shared_ptr<QKLAddressBook>>(kStoreKey);
  addressBook_ = stored ? *stored : nullptr;
  // Runs without a stored book too, which empties the map of an earlier one.
  generateAddressMap();
}

void AddressBookManager::save() {
  // A null book is not written, so the stored copy stays as it was.
  if (!addressBook_) return;
  if (std::shared_ptr<KeyValueStore> store = provider_ ? provider_() : nullptr) store->put(kStoreKey, addressBook_);
}

void AddressBookManager::generateAddressMap() {
  const auto start = std::chrono::steady_clock::now();
  addressMap_.clear();
  if (addressBook_ && addressBook_->groupList()) {
    for (const auto& group : *addressBook_->groupList()) {
      if (!group || !group->personList()) continue;
      for (const auto& person : *group->personList()) {
        // A person in several groups gets one entry, and the last group read wins.
        if (person) addressMap_[person->userId()] = person;
      }
    }
  }
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  QKL_LOG_INFO("生成地址簿字曲耗时:{:f}", taken.count());
}

// Empties memory only; the stored copy remains for loadAddressBook.
void AddressBookManager::clear() {
  addressBook_.reset();
  addressMap_.clear();
}

std::shared_ptr<QKLPerson> AddressBookManager::personWithUID(int64_t userId) const {
  auto found = addressMap_.find(userId);
  return found == addressMap_.end() ? nullptr : found->second;
}

bool AddressBookManager::hasLoaded() const {
  // A book whose group list is absent or empty counts as not loaded.
  return addressBook_ && addressBook_->groupList() && !addressBook_->groupList()->empty();
}
