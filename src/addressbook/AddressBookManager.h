#ifndef QKL_ADDRESSBOOK_ADDRESSBOOKMANAGER_H_
#define QKL_ADDRESSBOOK_ADDRESSBOOKMANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/Signal.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/common/ProtocolStruct.h"

class KeyValueStore;

// The signed-in user's address book: the groups of contacts the message server lists for that
// user, kept whole in the user store under "AddressBookManager", and every contact indexed by
// user id so that any screen turns an id into a name, number and avatar with one look-up.
//
// The book belongs to the user store it was read from or fetched for. A reply that arrives once
// another store is open (role switch, sign-out, sign-in) or none is, is dropped: the fetch
// completes and neither the book nor any store changes. Not an error: a fetch whose manager is
// gone only ends.
//
// Main thread only: replies are handed to it by the sender.
class AddressBookManager : public std::enable_shared_from_this<AddressBookManager> {
 public:
  static constexpr const char* kStoreKey = "AddressBookManager";

  using ResponseSignal = qkl::Signal<std::shared_ptr<qkl::ProtocolStruct>>;
  // Sends one request to the message server (the service session's sendHttpRequest).
  using Sender = std::function<ResponseSignal(std::shared_ptr<qkl::ProtocolStruct>)>;
  // The user store currently open; nullptr when nobody is signed in.
  using StoreProvider = std::function<std::shared_ptr<KeyValueStore>()>;
  using AddressMap = std::unordered_map<int64_t, std::shared_ptr<QKLPerson>>;

  // The running client core's manager; nullptr when no core is running.
  static std::shared_ptr<AddressBookManager> sharedInstance();
  // Installs the shared manager (the client core); nullptr uninstalls.
  static void setSharedInstance(std::shared_ptr<AddressBookManager> manager);

  // A manager over `provider`, loaded from its current store.
  static std::shared_ptr<AddressBookManager> create(Sender sender, StoreProvider provider);

  AddressBookManager(const AddressBookManager&) = delete;
  AddressBookManager& operator=(const AddressBookManager&) = delete;

  // Each subscription sends one "GetAddressBookReq"; on the reply the book is replaced, saved and
  // indexed, then the signal completes without a value. A failure ends it with the sender's
  // error and leaves the held and stored book as they were.
  qkl::Signal<bool> asyncFetch();
  // asyncFetch() with the outcome ignored.
  void fetch();

  // Reads the stored book of the current user store: none when nothing is stored, the value does
  // not decode or no store is open. The map is rebuilt either way, so it never names contacts of
  // a book that is no longer held.
  void loadAddressBook();
  // Writes the held book to the current user store; nothing without a book or a store.
  void save();
  // Rebuilds the map from the book. A user id listed in several groups maps to its last listing.
  void generateAddressMap();
  // Lets go of the book and the map (sign-out); the stored copy stays for the next sign-in.
  void clear();

  // The contact with `userId`, or nullptr.
  std::shared_ptr<QKLPerson> personWithUID(int64_t userId) const;
  // True when a book with at least one group is held.
  bool hasLoaded() const;

  const std::shared_ptr<QKLAddressBook>& addressBook() const { return addressBook_; }
  // Does not rebuild the map: callers that change a person in place call save() afterwards.
  void setAddressBook(std::shared_ptr<QKLAddressBook> book) { addressBook_ = std::move(book); }
  const AddressMap& addressMap() const { return addressMap_; }

 private:
  AddressBookManager(Sender sender, StoreProvider provider);

  const Sender sender_;
  const StoreProvider provider_;
  std::shared_ptr<QKLAddressBook> addressBook_;
  AddressMap addressMap_;
};

#endif  // QKL_ADDRESSBOOK_ADDRESSBOOKMANAGER_H_
