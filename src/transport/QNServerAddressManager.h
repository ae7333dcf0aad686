#ifndef QKL_TRANSPORT_QNSERVERADDRESSMANAGER_H_
#define QKL_TRANSPORT_QNSERVERADDRESSMANAGER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SerialQueue.h"
#include "platform/UserDefaults.h"

// The message-server addresses, the one in use and how many posts to it failed in a row. One
// failure moves to the next address (round robin). The index and the count outlive the process
// in the user defaults ("QNServerAddressManager_curIndex", "..._curServerFailTime").
//
// Thread-safe: the list never changes after construction; increaseFailTime()/clearFailTime()
// return at once and apply their change one at a time on the manager's own queue; the index and
// the count are atomic words, so getServerAddress() never waits (a post right after a failure may
// still get the failed address).
class QNServerAddressManager {
 public:
  // REQUIRES: `addresses` is not empty; `defaults` outlives the manager.
  QNServerAddressManager(std::vector<std::string> addresses, qkl::UserDefaults& defaults);
  ~QNServerAddressManager();

  QNServerAddressManager(const QNServerAddressManager&) = delete;
  QNServerAddressManager& operator=(const QNServerAddressManager&) = delete;

  // The running client core's address list; nullptr when no core runs.
  static std::shared_ptr<QNServerAddressManager> sharedInstance();
  // Installs the shared manager (the client core; tests of the post); nullptr uninstalls.
  static void setSharedInstance(std::shared_ptr<QNServerAddressManager> manager);

  // The deployment's addresses: the configuration's "MessageServerAddresses" (texts) or
  // "MessageServerAddress" (one text); "http://127.0.0.1:8080" when it names none.
  static std::vector<std::string> defaultAddresses();

  static std::string serverIndexKey();     // "QNServerAddressManager_curIndex"
  static std::string serverFailTimeKey();  // "QNServerAddressManager_curServerFailTime"

  const std::vector<std::string>& addressArray() const { return addresses_; }
  int64_t curIndex() const { return curIndex_; }
  int64_t curServerFailTime() const { return curServerFailTime_; }

  // The address at curIndex().
  std::string getServerAddress() const;

  // Counts one failure of the address in use and moves to the next address.
  void increaseFailTime();
  // Forgets the failures of the address in use; writes nothing when there are none.
  void clearFailTime();

  // Returns once every change queued before the call has been applied (tests, shutdown).
  void waitForPendingChanges();

 private:
  // Constant after construction.
  const std::vector<std::string> addresses_;
  qkl::UserDefaults& defaults_;

  // Changed only by tasks of queue_.
  std::atomic<int64_t> curIndex_{0};
  std::atomic<int64_t> curServerFailTime_{0};
  qkl::SerialQueue queue_{"serverAddressManager.failTime.queue"};
};

#endif  // QKL_TRANSPORT_QNSERVERADDRESSMANAGER_H_
