/*
 * Keeps a list of server addresses and rotates to the next one after a failure, saving its
 * position in the user defaults. Reads take the atomic index directly, while changes are queued
 * and applied one at a time, each writing memory and then the defaults. The destructor drains that
 * queue, because queued tasks use the object.
 */
#include "transport/QNServerAddressManager.h"

#include <future>
#include <mutex>

#include "config/InfoPlist.h"

namespace {

// One failure is enough to move on.
constexpr int64_t kFailuresBeforeSwitch = 1;

std::mutex gSharedMutex;
std::shared_ptr<QNServerAddressManager> gShared;  // guarded by gSharedMutex

}  // namespace

QNServerAddressManager::QNServerAddressManager(std::vector<std::string> addresses, qkl::UserDefaults& defaults)
    : addresses_(std::move(addresses)), defaults_(defaults) {
  // With three addresses, a stored 2 is kept while 3 or -1 falls back to 0, as the list may have
  // shrunk between runs.
  const int64_t stored = defaults_.integerForKey(serverIndexKey());
  // Compared as unsigned, so a negative stored index counts as too large.
  curIndex_ = static_cast<uint64_t>(stored) < addresses_.size() ? stored : 0;
  curServerFailTime_ = defaults_.integerForKey(serverFailTimeKey());
}

QNServerAddressManager::~QNServerAddressManager() { waitForPendingChanges(); }

std::shared_ptr<QNServerAddressManager> QNServerAddressManager::sharedInstance() {
  std::lock_guard lock(gSharedMutex);
  return gShared;
}

void QNServerAddressManager::setSharedInstance(std::shared_ptr<QNServerAddressManager> manager) {
  std::lock_guard lock(gSharedMutex);
  gShared = std::move(manager);
}

std::vector<std::string> QNServerAddressManager::defaultAddresses() {
  std::vector<std::string> addresses;
  if (auto config = InfoPlist::appConfig()) {
    if (auto it = config->find("MessageServerAddresses"); it != config->end() && it->is_array()) {
      for (const auto& entry : *it) {
        if (entry.is_string() && !entry.get<std::string>().empty()) addresses.push_back(entry.get<std::string>());
      }
    }
    // The single address is consulted only when the list gave no usable text.
    if (auto it = config->find("MessageServerAddress"); addresses.empty() && it != config->end() && it->is_string() &&
                                                        !it->get<std::string>().empty()) {
      addresses.push_back(it->get<std::string>());
    }
  }
  if (addresses.empty()) addresses.emplace_back("http://127.0.0.1:8080");
  return addresses;
}

std::string QNServerAddressManager::serverIndexKey() { return "QNServerAddressManager_curIndex"; }
std::string QNServerAddressManager::serverFailTimeKey() { return "QNServerAddressManager_curServerFailTime"; }

std::string QNServerAddressManager::getServerAddress() const {
  // In range because the constructor and increaseFailTime() both keep the index below the list
  // size, given a list that is not empty.
  return addresses_[static_cast<size_t>(curIndex_.load())];
}

void QNServerAddressManager::increaseFailTime() {
  queue_.post([this] {
    // With a limit of 1, a count of 0 becomes 1, which resets it to 0 and advances the index; from
    // 2 in a list of three it wraps to 0.
    int64_t failures = curServerFailTime_ + 1;
    if (failures >= kFailuresBeforeSwitch) {
      failures = 0;
      int64_t next = curIndex_ + 1;
      if (static_cast<size_t>(next) >= addresses_.size()) next = 0;
      curIndex_ = next;
      defaults_.setInteger(next, serverIndexKey());
    }
    curServerFailTime_ = failures;
    defaults_.setInteger(failures, serverFailTimeKey());
    defaults_.synchronize();
  });
}

void QNServerAddressManager::clearFailTime() {
  // Spares the usual successful post a queued task and a write to the defaults.
  if (curServerFailTime_ == 0) return;
  queue_.post([this] {
    curServerFailTime_ = 0;
    defaults_.setInteger(0, serverFailTimeKey());
    defaults_.synchronize();
  });
}

void QNServerAddressManager::waitForPendingChanges() {
  // Waiting on the queue's own thread would deadlock, since the marker task could not run until
  // this one ended.
  if (queue_.isCurrent()) return;
  std::promise<void> done;
  auto future = done.get_future();
  // The queue is serial, so this marker runs after all earlier changes; capturing the local
  // promise works because the wait below keeps it alive.
  queue_.post([&done] { done.set_value(); });
  future.wait();
}
