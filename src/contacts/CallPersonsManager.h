#ifndef QKL_CONTACTS_CALLPERSONSMANAGER_H_
#define QKL_CONTACTS_CALLPERSONSMANAGER_H_

#include <functional>
#include <memory>
#include <vector>

#include "contacts/CallPerson.h"
#include "foundation/Channel.h"

class KeyValueStore;

// The calls the signed-in user placed in the last month, one per user id, newest first, kept in
// the user store under "CallPersonsManager_CallPersons". Every new recording goes out on
// updateCallPersonsChannel(), whose following end hands the latest one to each new listener.
//
// Older calls are dropped whenever the list is written: the call list never shows them, and
// the store would otherwise keep every person ever called.
//
// No user store open: the list reads as empty and nothing is written.
// Main thread only; the channel delivers on the recording thread.
class CallPersonsManager {
 public:
  static constexpr const char* kStoreKey = "CallPersonsManager_CallPersons";

  using StoreProvider = std::function<std::shared_ptr<KeyValueStore>()>;
  using CallList = std::vector<std::shared_ptr<CallPerson>>;
  using CallChannel = qkl::Channel<std::shared_ptr<CallPerson>>;

  // The running client core's manager; nullptr when no core is running.
  static std::shared_ptr<CallPersonsManager> sharedManager();
  // Installs the shared manager (the client core); nullptr uninstalls.
  static void setSharedManager(std::shared_ptr<CallPersonsManager> manager);

  // Reads the stored list of the current user store.
  explicit CallPersonsManager(StoreProvider provider);

  CallPersonsManager(const CallPersonsManager&) = delete;
  CallPersonsManager& operator=(const CallPersonsManager&) = delete;

  // The stored calls at or after the cut-off whose person has a name, newest first; also kept as
  // callPersons(). Writes nothing.
  const CallList& getLatestCallPersons();
  // Records `call`: it replaces any stored call to the same user id at the front of the list, the
  // list is written without the calls older than the cut-off, then `call` is sent on the channel.
  // A call without a person or time is ignored.
  void addCallPerson(std::shared_ptr<CallPerson> call);

  const CallList& callPersons() const { return callPersons_; }
  const CallChannel& updateCallPersonsChannel() const { return updateCallPersonsChannel_; }

  // Midnight, local time, of the same day of the previous month as `now`, with the calendar's
  // normalisation (31 March gives 3 March, or 2 March in a leap year).
  static qkl::Clock::TimePoint cutOff(qkl::Clock::TimePoint now);

 private:
  CallList readStored() const;

  const StoreProvider provider_;
  CallList callPersons_;
  const CallChannel updateCallPersonsChannel_;
};

#endif  // QKL_CONTACTS_CALLPERSONSMANAGER_H_
