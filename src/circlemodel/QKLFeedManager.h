#ifndef QKL_CIRCLEMODEL_QKLFEEDMANAGER_H_
#define QKL_CIRCLEMODEL_QKLFEEDMANAGER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Channel.h"
#include "foundation/Disposable.h"
#include "protocol/circle/CircleTypes.h"
#include "storage/KeyValueStore.h"

// The one owner of the signed-in user's placeholder feeds (posts shown at once while the task
// queue sends them), with the activity each was written for, and of the three channels through
// which the writer, the queue's tasks, the feed rows and the lists hand feeds to one another:
//
//  - post: a placeholder sent on the leading terminal is kept (first in the list, unless an
//    equal feed is kept already); a stored feed sent on the following terminal replaces its
//    placeholder: the placeholder goes and the stored feed is sent on the update channel;
//  - delete: a feed sent on the leading terminal drops its placeholder;
//  - update: edited feeds for the lists.
// Feeds are compared with the post identity (QKLFeed::isEqualToFeed). Listeners send nullptr
// on the opposite terminal before they listen and ignore nullptr; so does the manager.
//
// The list ("QKLFeedManager_fakeFeedList") and the activity map ("QKLFeedManager_fake2ActMap")
// live in the user's store. When the user store changes (sign-out, sign-in, role switch) both
// are read again from the new store; one user's placeholders are never written into another's.
//
// Main thread only; channel deliveries are synchronous on the sender's thread.
class QKLFeedManager : public std::enable_shared_from_this<QKLFeedManager> {
 public:
  using FeedChannel = qkl::Channel<std::shared_ptr<QKLFeed>>;
  using StoreProvider = std::function<std::shared_ptr<KeyValueStore>()>;

  static constexpr const char* kFakeFeedListKey = "QKLFeedManager_fakeFeedList";
  static constexpr const char* kFake2ActMapKey = "QKLFeedManager_fake2ActMap";

  // The running client core's manager. REQUIRES: one is installed.
  static std::shared_ptr<QKLFeedManager> sharedManager();
  // Installs the shared manager (the client core, tests of the tasks); nullptr uninstalls.
  static void setSharedManager(std::shared_ptr<QKLFeedManager> manager);
  // A manager over `provider`, loaded from its current store and listening on its channels.
  static std::shared_ptr<QKLFeedManager> create(StoreProvider provider);

  QKLFeedManager(const QKLFeedManager&) = delete;
  QKLFeedManager& operator=(const QKLFeedManager&) = delete;

  // The placeholders, newest first.
  const std::vector<std::shared_ptr<QKLFeed>>& fakeFeedList();
  const std::map<std::string, int64_t>& fake2ActMap();

  // The first placeholder whose uuid is `fakeId`, or none.
  std::shared_ptr<QKLFeed> fakeFeedWithFakeId(const std::optional<std::string>& fakeId);
  // Maps the placeholder to its activity and stores the map; nothing for id 0 or no uuid.
  void setActID(int64_t actID, const std::optional<std::string>& fakeFeedID);
  // The activity of the placeholder; 0 when none is mapped.
  int64_t actIDForFakeFeedID(const std::optional<std::string>& fakeFeedID);
  // Forgets the placeholder's activity and stores the map; nothing for an unmapped uuid.
  void removeFakeFeedID(const std::optional<std::string>& fakeFeedID);

  const FeedChannel& postChannel() const { return postChannel_; }
  const FeedChannel& deleteChannel() const { return deleteChannel_; }
  const FeedChannel& updateChannel() const { return updateChannel_; }

 private:
  explicit QKLFeedManager(StoreProvider provider);
  void listen();
  // Reads the list and the map again when the current user store is no longer the one they
  // came from.
  void followUser();
  void load();
  void storeList();
  void newPlaceholder(const std::shared_ptr<QKLFeed>& feed);
  void storedPost(const std::shared_ptr<QKLFeed>& feed);
  void deletedFeed(const std::shared_ptr<QKLFeed>& feed);
  // Removes every kept placeholder equal to `feed`; true when one went.
  bool removePlaceholdersEqualTo(const QKLFeed& feed);

  const StoreProvider provider_;
  std::shared_ptr<KeyValueStore> owner_;
  std::vector<std::shared_ptr<QKLFeed>> fakeFeedList_;
  std::map<std::string, int64_t> fake2ActMap_;
  const FeedChannel postChannel_;
  const FeedChannel deleteChannel_;
  const FeedChannel updateChannel_;
  qkl::ScopedDisposable listeners_;
};

#endif  // QKL_CIRCLEMODEL_QKLFEEDMANAGER_H_
