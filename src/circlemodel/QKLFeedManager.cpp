/*
 * Keeps the placeholder feeds of posts still under way and a map from placeholder ids to act ids,
 * both saved in the key-value store that the provider currently returns. Placeholders arrive and
 * leave through the post and delete channels, while the map is changed by direct calls. Public
 * reads and edits, and the channel handlers, first call followUser(), which reloads both when the
 * provider returns another store. Changes are written to the store as they are made, so a switch
 * can drop the memory copy.
 */
#include "circlemodel/QKLFeedManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "foundation/Log.h"

namespace {

// Guards the pointer below, not the lists inside the manager.
std::mutex sharedMutex;
std::shared_ptr<QKLFeedManager> sharedInstance;  // guarded by sharedMutex

using FeedList = std::vector<std::shared_ptr<QKLFeed>>;

}  // namespace

// Returns a shared pointer, so a caller's manager stays alive even if setSharedManager replaces it
// meanwhile. Calling this before a manager is set, or after it was set to null, ends the process.
std::shared_ptr<QKLFeedManager> QKLFeedManager::sharedManager() {
  std::lock_guard lock(sharedMutex);
  if (!sharedInstance) {
    std::fprintf(stderr, "QKLFeedManager::sharedManager: no client core is running (build a ClientCore first)\n");
    std::abort();
  }
  return sharedInstance;
}

void QKLFeedManager::setSharedManager(std::shared_ptr<QKLFeedManager> manager) {
  std::lock_guard lock(sharedMutex);
  sharedInstance = std::move(manager);
}

QKLFeedManager::QKLFeedManager(StoreProvider provider) : provider_(std::move(provider)) {}

// Setup happens here and not in the constructor because listen() needs weak_from_this(), which
// works only once a shared_ptr owns the object. load() comes before listen(): a feed handled on an
// unloaded list would be saved as the whole list, overwriting the stored placeholders.
std::shared_ptr<QKLFeedManager> QKLFeedManager::create(StoreProvider provider) {
  std::shared_ptr<QKLFeedManager> manager(new QKLFeedManager(std::move(provider)));
  manager->owner_ = manager->provider_ ? manager->provider_() : nullptr;
  manager->load();
  manager->listen();
  return manager;
}

void QKLFeedManager::listen() {
  // The manager holds these subscriptions in listeners_; a strong pointer in the handlers would
  // keep it alive through its own members.
  std::weak_ptr<QKLFeedManager> weak = weak_from_this();
  auto handler = [weak](void (QKLFeedManager::*method)(const std::shared_ptr<QKLFeed>&)) {
    return [weak, method](const std::shared_ptr<QKLFeed>& feed) {
      auto self = weak.lock();
      // Also drops the null values that are sent below while the channels are set up.
      if (!self || !feed) return;
      // Done before the handler runs, so the feed goes into the current user's list and not the
      // previous one's.
      self->followUser();
      ((*self).*method)(feed);
    };
  };
  postChannel_.leadingTerminal().sendNext(nullptr);
  listeners_ += postChannel_.followingTerminal().signal().subscribeNext(handler(&QKLFeedManager::newPlaceholder));
  postChannel_.followingTerminal().sendNext(nullptr);
  listeners_ += postChannel_.leadingTerminal().signal().subscribeNext(handler(&QKLFeedManager::storedPost));
  deleteChannel_.leadingTerminal().sendNext(nullptr);
  listeners_ += deleteChannel_.followingTerminal().signal().subscribeNext(handler(&QKLFeedManager::deletedFeed));
}

void QKLFeedManager::load() {
  // Cleared before the owner check, so that without a store both are empty instead of showing the
  // last user's data.
  fakeFeedList_.clear();
  fake2ActMap_.clear();
  if (!owner_) return;
  // A list holding a record that does not decode keeps the records that do.
  if (auto stored = owner_->getValue(kFakeFeedListKey); stored && stored->kind() == qkl::ArchiveValue::Kind::kList) {
    for (const qkl::ArchiveValue& item : stored->items()) {
      auto feed = qkl::archiveDecode<std::shared_ptr<QKLFeed>>(item);
      // Null feeds are left out as well: the lookups and comparisons in this class dereference
      // list entries without checking them.
      if (feed && *feed) fakeFeedList_.push_back(std::move(*feed));
    }
  }
  fake2ActMap_ = owner_->get<std::map<std::string, int64_t>>(kFake2ActMapKey).value_or(std::map<std::string, int64_t>());
}

void QKLFeedManager::followUser() {
  if (!provider_) return;
  std::shared_ptr<KeyValueStore> current = provider_();
  // Stores are compared by pointer, so a provider that returned a new object for the same user
  // would cause a reload on each call.
  if (current == owner_) return;
  owner_ = std::move(current);
  load();
}

void QKLFeedManager::storeList() {
  if (owner_) owner_->put(kFakeFeedListKey, fakeFeedList_);
}

// The reference is to the member itself: a later post, deletion or store switch changes the list
// under it, so copy it before doing anything that may trigger one.
const std::vector<std::shared_ptr<QKLFeed>>& QKLFeedManager::fakeFeedList() {
  followUser();
  return fakeFeedList_;
}

const std::map<std::string, int64_t>& QKLFeedManager::fake2ActMap() {
  followUser();
  return fake2ActMap_;
}

std::shared_ptr<QKLFeed> QKLFeedManager::fakeFeedWithFakeId(const std::optional<std::string>& fakeId) {
  followUser();
  if (!fakeId) return nullptr;
  auto it = std::find_if(fakeFeedList_.begin(), fakeFeedList_.end(),
                         [&](const std::shared_ptr<QKLFeed>& feed) { return feed->uuid() == fakeId; });
  return it == fakeFeedList_.end() ? nullptr : *it;
}

void QKLFeedManager::setActID(int64_t actID, const std::optional<std::string>& fakeFeedID) {
  followUser();
  // 0 is what actIDForFakeFeedID returns for an unknown id, so it is not stored. After
  // setActID(42, "a"), a call with 0 for "a" leaves 42 in place.
  if (actID == 0 || !fakeFeedID) return;
  fake2ActMap_[*fakeFeedID] = actID;
  if (owner_) owner_->put(kFake2ActMapKey, fake2ActMap_);
}

int64_t QKLFeedManager::actIDForFakeFeedID(const std::optional<std::string>& fakeFeedID) {
  followUser();
  if (!fakeFeedID) return 0;
  auto it = fake2ActMap_.find(*fakeFeedID);
  return it == fake2ActMap_.end() ? 0 : it->second;
}

void QKLFeedManager::removeFakeFeedID(const std::optional<std::string>& fakeFeedID) {
  followUser();
  // An id that was not in the map causes no write.
  if (!fakeFeedID || fake2ActMap_.erase(*fakeFeedID) == 0) return;
  if (owner_) owner_->put(kFake2ActMapKey, fake2ActMap_);
}

// Returns whether anything was removed, so that callers write the store only after a real change.
bool QKLFeedManager::removePlaceholdersEqualTo(const QKLFeed& feed) {
  return std::erase_if(fakeFeedList_, [&](const std::shared_ptr<QKLFeed>& kept) { return kept->isEqualToFeed(feed); }) > 0;
}

void QKLFeedManager::newPlaceholder(const std::shared_ptr<QKLFeed>& feed) {
  const bool held = std::any_of(fakeFeedList_.begin(), fakeFeedList_.end(),
                                [&](const std::shared_ptr<QKLFeed>& kept) { return kept->isEqualToFeed(*feed); });
  if (held) return;
  // Newest first: A added to [B] gives [A, B].
  fakeFeedList_.insert(fakeFeedList_.begin(), feed);
  storeList();
}

void QKLFeedManager::storedPost(const std::shared_ptr<QKLFeed>& feed) {
  if (removePlaceholdersEqualTo(*feed)) storeList();
  // Sent after the placeholder is gone, so a subscriber that reads fakeFeedList() does not find it
  // beside the stored post. It is sent even when no placeholder matched.
  updateChannel_.leadingTerminal().sendNext(feed);
}

void QKLFeedManager::deletedFeed(const std::shared_ptr<QKLFeed>& feed) {
  if (removePlaceholdersEqualTo(*feed)) storeList();
}
