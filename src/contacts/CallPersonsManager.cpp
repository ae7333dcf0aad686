/*
 * Keeps the recent calls in the user's store, which is the source for each operation: the list is
 * read whole, filtered, and for a new call written back whole. The member list is only a copy of
 * the last read; addCallPerson() does not refresh it, so listeners on the channel call
 * getLatestCallPersons() to see the new state. The mutex guards just the shared manager pointer,
 * not the lists.
 */
#include "contacts/CallPersonsManager.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "storage/KeyValueStore.h"

namespace {

std::mutex sharedMutex;
std::shared_ptr<CallPersonsManager> sharedInstance;  // guarded by sharedMutex

bool recent(const CallPerson& call, qkl::Clock::TimePoint cutOff) { return call.callTime() && *call.callTime() >= cutOff; }

}  // namespace

std::shared_ptr<CallPersonsManager> CallPersonsManager::sharedManager() {
  std::lock_guard lock(sharedMutex);
  // The caller gets its own reference, so the manager stays alive for it even if another is
  // installed meanwhile.
  return sharedInstance;
}

void CallPersonsManager::setSharedManager(std::shared_ptr<CallPersonsManager> manager) {
  std::lock_guard lock(sharedMutex);
  sharedInstance = std::move(manager);
}

CallPersonsManager::CallPersonsManager(StoreProvider provider) : provider_(std::move(provider)) {
  // This first list is neither sorted nor filtered; getLatestCallPersons() does both.
  callPersons_ = readStored();
}

qkl::Clock::TimePoint CallPersonsManager::cutOff(qkl::Clock::TimePoint now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // In January this gives month -1, which mktime() turns into December of the year before: 15
  // January 2024 becomes 15 December 2023.
  local.tm_mon -= 1;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // -1 lets mktime() decide on daylight saving for the target day. Keeping the flag of `now` could
  // move midnight by an hour when the clocks changed in between.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

CallPersonsManager::CallList CallPersonsManager::readStored() const {
  // The provider is asked on each read, so the list follows whichever store it currently hands
  // out.
  std::shared_ptr<KeyValueStore> store = provider_ ? provider_() : nullptr;
  if (!store) return {};
  // A list holding a record that does not decode keeps the records that do.
  CallList calls;
  if (auto stored = store->getValue(kStoreKey); stored && stored->kind() == qkl::ArchiveValue::Kind::kList) {
    for (const qkl::ArchiveValue& item : stored->items()) {
      auto call = qkl::archiveDecode<std::shared_ptr<CallPerson>>(item);
      if (call && *call) calls.push_back(std::move(*call));
    }
  }
  return calls;
}

const CallPersonsManager::CallList& CallPersonsManager::getLatestCallPersons() {
  CallList calls = readStored();
  std::stable_sort(calls.begin(), calls.end(), [](const auto& a, const auto& b) {
    // A call without a time sorts last; the filter below drops it anyway.
    if (!a->callTime() || !b->callTime()) return a->callTime().has_value() && !b->callTime().has_value();
    return *a->callTime() > *b->callTime();
  });
  const qkl::Clock::TimePoint since = cutOff(qkl::Clock::current().now());
  std::erase_if(calls, [since](const std::shared_ptr<CallPerson>& call) {
    const auto& person = call->person();
    return !recent(*call, since) || !person || !person->name() || person->name()->empty();
  });
  callPersons_ = std::move(calls);
  // The reference is to the member, so the next call replaces what the caller sees through it.
  return callPersons_;
}

void CallPersonsManager::addCallPerson(std::shared_ptr<CallPerson> call) {
  if (!call || !call->person() || !call->callTime()) return;
  CallList calls = readStored();
  const int64_t userId = call->person()->userId();
  const qkl::Clock::TimePoint since = cutOff(qkl::Clock::current().now());
  // Calls to nameless persons stay in the store here; only getLatestCallPersons() hides them.
  std::erase_if(calls, [userId, since](const std::shared_ptr<CallPerson>& kept) {
    return (kept->person() && kept->person()->userId() == userId) || !recent(*kept, since);
  });
  calls.insert(calls.begin(), call);
  if (std::shared_ptr<KeyValueStore> store = provider_ ? provider_() : nullptr) store->put(kStoreKey, calls);
  // The send must follow the write, because CallListViewModel answers it by reading the store
  // again. It happens even when no store is open.
  updateCallPersonsChannel_.leadingTerminal().sendNext(call);
}
