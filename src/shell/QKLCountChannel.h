#ifndef QKL_SHELL_QKLCOUNTCHANNEL_H_
#define QKL_SHELL_QKLCOUNTCHANNEL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ReplaySubject.h"
#include "foundation/Subject.h"
#include "protocol/vq/VqTypes.h"

// The list of count records of one key. Lists and records are shared, never copied: a listener
// holding a list sees a later clear of its records.
using QKLCountList = std::vector<std::shared_ptr<VQCount>>;
using QKLCountListRef = std::shared_ptr<QKLCountList>;

// One area channel of the push manager. The manager sends count lists (sendList); listeners
// receive them on lists(), which first hands a new listener the latest list sent (nullptr
// included). Listeners send a count key back (sendKey) to clear it; the key reaches the
// manager's keys() only and is not held for later subscribers.
// Copies share the channel. Thread-safe.
class QKLCountChannel {
 public:
  QKLCountChannel() : lists_(1) {}

  // The manager's end.
  void sendList(const QKLCountListRef& list) const { lists_.sendNext(list); }
  qkl::Signal<std::optional<std::string>> keys() const { return keys_.signal(); }

  // The listeners' end.
  qkl::Signal<QKLCountListRef> lists() const { return lists_.signal(); }
  void sendKey(const std::optional<std::string>& key) const { keys_.sendNext(key); }

 private:
  qkl::ReplaySubject<QKLCountListRef> lists_;
  qkl::Subject<std::optional<std::string>> keys_;
};

#endif  // QKL_SHELL_QKLCOUNTCHANNEL_H_
