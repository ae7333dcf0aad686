#ifndef QKL_CIRCLE_CIRCLESERVICES_H_
#define QKL_CIRCLE_CIRCLESERVICES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Channel.h"
#include "foundation/Signal.h"
#include "protocol/common/ProtocolStruct.h"
#include "protocol/vq/VqTypes.h"

class DraftManager;
class KeyValueStore;
class QKLCirclePostService;
class QKLFeedManager;
class QKLTaskManager;
class QKLUserInfo;

namespace qkl {

// What the class circle's view models use, handed to each when it is made. The app fills it from
// the running core; tests and the tour fill what they need. A missing service leaves its part
// out, never a crash. Main thread only.
struct CircleServices {
  using ResponseSignal = Signal<std::shared_ptr<ProtocolStruct>>;
  using Counts = std::shared_ptr<std::vector<std::shared_ptr<VQCount>>>;

  // Sends one request to the message server; replies arrive on the main thread.
  std::function<ResponseSignal(std::shared_ptr<ProtocolStruct>)> send;
  // The user store open now; nullptr when nobody is signed in. A reply is used only while the
  // store its request was sent from is still the open one.
  std::function<std::shared_ptr<KeyValueStore>()> userStore;
  // The signed-in user (nullptr when none).
  std::function<std::shared_ptr<QKLUserInfo>()> loginUser;
  std::shared_ptr<QKLFeedManager> feeds;
  std::shared_ptr<QKLCirclePostService> posts;
  std::shared_ptr<QKLTaskManager> tasks;
  DraftManager* drafts = nullptr;
  // Completed role switches (true).
  const Channel<std::optional<bool>>* roleSwitchChannel = nullptr;
  // The count lists of "feed.newMyFeed" as the push manager sends them (the latest first).
  std::function<Signal<Counts>()> myFeedCounts;
  // The stored first count record of a key ("feed.newFeed", "feed.newMyFeed").
  std::function<std::shared_ptr<VQCount>(const std::string& key)> storedCount;
  // Clears a count key on its push channel.
  std::function<void(const std::string& key)> clearCount;
  std::function<void(const std::string& eventId, const std::map<std::string, std::string>& attributes)> statistic;

  int64_t loginUserId() const;
  std::shared_ptr<KeyValueStore> currentStore() const { return userStore ? userStore() : nullptr; }
};

}  // namespace qkl

#endif  // QKL_CIRCLE_CIRCLESERVICES_H_
