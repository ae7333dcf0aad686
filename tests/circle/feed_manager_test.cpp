/*
 * Exercises the feed manager's placeholder list, activity map and channels, then the FeedProvdier
 * helpers that build and edit feeds locally. The fixture opens two key-value stores, one per user,
 * in a fresh temporary folder, and the manager asks a lambda for the store to use. Tests send
 * feeds into one end of a channel, then compare what the manager holds in memory with what reached
 * the store. The FeedProvdier tests rely on the login user and the fake clock that the fixture
 * puts in place.
 */
#include "circlemodel/QKLFeedManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "circlemodel/FeedProvdier.h"
#include "foundation/Clock.h"
#include "foundation/RunningInstance.h"
#include "foundation/Uuid.h"
#include "platform/DataFolder.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"

namespace {

class CircleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("qkl-circle-" + qkl::lowercaseUuidString());
    std::filesystem::create_directories(folder_);
    qkl::setDataFolder(folder_);
    // The creation-time test compares with nowSeconds() for equality, which a clock ticking
    // between the two calls could break.
    qkl::Clock::setCurrent(&clock_);
    storeA_ = KeyValueStore::openAt(folder_, "2001");
    storeB_ = KeyValueStore::openAt(folder_, "2002");
    current_ = storeA_;
    // The lambda reads current_ when it is called, not when the manager is made, so a test changes
    // user just by assigning current_.
    manager_ = QKLFeedManager::create([this] { return current_; });
    user_ = std::make_shared<QKLUserInfo>();
    user_->setUserId(2001);
    user_->setNickName("王老师");
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
    // The FeedProvdier calls take no user argument, yet the tests expect user_ in their results:
    // it is the login user of the profile registered here.
    runningProfile_ = std::make_unique<qkl::RunningInstance<QKLUserProfileManager>::Scoped>(*profile_);
    profile_->setLoginUser(user_);
  }
  // Teardown goes against the order of dependency: the registration refers to profile_, which was
  // built on storage_. The clock pointer is cleared because clock_ dies with the fixture, and the
  // stores are released before their folder is deleted. The error code keeps a failed removal from
  // throwing.
  void TearDown() override {
    runningProfile_.reset();
    profile_.reset();
    storage_.reset();
    qkl::Clock::setCurrent(nullptr);
    manager_.reset();
    storeA_.reset();
    storeB_.reset();
    current_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Id 0 with a uuid makes a placeholder, a nonzero id a feed the server knows. Without a uuid the
  // field stays unset, which is not the same as an empty string.
  static std::shared_ptr<QKLFeed> feed(int64_t feedId, std::optional<std::string> uuid) {
    auto feed = std::make_shared<QKLFeed>();
    feed->setFeedId(feedId);
    if (uuid) feed->setUuid(*uuid);
    return feed;
  }
  // Reads the store directly, past the manager. A missing key and a stored empty list both come
  // back as an empty vector.
  std::vector<std::shared_ptr<QKLFeed>> stored(const std::shared_ptr<KeyValueStore>& store) {
    return store->get<std::vector<std::shared_ptr<QKLFeed>>>(QKLFeedManager::kFakeFeedListKey).value_or(std::vector<std::shared_ptr<QKLFeed>>());
  }
  // Placeholders enter at the leading terminal; the tests send the server's stored feeds in at the
  // following one.
  void post(const std::shared_ptr<QKLFeed>& placeholder) { manager_->postChannel().leadingTerminal().sendNext(placeholder); }

  qkl::FakeClock clock_;
  std::filesystem::path folder_;
  std::shared_ptr<KeyValueStore> storeA_, storeB_, current_;
  std::shared_ptr<QKLFeedManager> manager_;
  std::shared_ptr<QKLUserInfo> user_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<QKLUserProfileManager> profile_;
  std::unique_ptr<qkl::RunningInstance<QKLUserProfileManager>::Scoped> runningProfile_;
};

TEST_F(CircleTest, APlaceholderIsKeptOnceNewestFirstAndStored) {
  auto first = feed(0, "u-1");
  auto second = feed(0, "u-2");
  post(first);
  post(second);
  // The repeated uuid neither adds an entry nor moves one: the list stays u-2, u-1, and u-1 is
  // still the first object.
  post(feed(0, "u-1"));
  ASSERT_EQ(manager_->fakeFeedList().size(), 2u);
  EXPECT_EQ(manager_->fakeFeedList()[0], second);
  EXPECT_EQ(stored(storeA_).size(), 2u);
  EXPECT_EQ(manager_->fakeFeedWithFakeId("u-1"), first);
  EXPECT_EQ(manager_->fakeFeedWithFakeId("u-3"), nullptr);
}

TEST_F(CircleTest, AStoredPostReplacesItsPlaceholderAndAlwaysGoesToTheUpdates) {
  std::vector<std::shared_ptr<QKLFeed>> updates;
  // The listener skips nulls, so a replay of this one on subscribing is not counted as an update.
  manager_->updateChannel().leadingTerminal().sendNext(nullptr);
  qkl::ScopedDisposable scope(manager_->updateChannel().followingTerminal().signal().subscribeNext(
      [&](const std::shared_ptr<QKLFeed>& f) {
        if (f) updates.push_back(f);
      }));
  post(feed(0, "u-1"));
  // The shared uuid u-1 ties feed 9 to its placeholder, which must leave both the list in memory
  // and the stored one.
  manager_->postChannel().followingTerminal().sendNext(feed(9, "u-1"));
  EXPECT_TRUE(manager_->fakeFeedList().empty());
  EXPECT_TRUE(stored(storeA_).empty());
  // Without a uuid there is no placeholder to match, but the feed is passed on all the same, as
  // the second update.
  manager_->postChannel().followingTerminal().sendNext(feed(10, std::nullopt));
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1]->feedId(), 10);
}

TEST_F(CircleTest, ALateListenerOfTheFollowingEndGetsTheLastPlaceholderUnlessClearedAfter) {
  auto placeholder = feed(0, "u-1");
  post(placeholder);
  std::vector<std::shared_ptr<QKLFeed>> seen;
  auto listen = [&] {
    return manager_->postChannel().followingTerminal().signal().subscribeNext([&](const std::shared_ptr<QKLFeed>& f) {
      if (f) seen.push_back(f);
    });
  };
  qkl::ScopedDisposable first(listen());
  EXPECT_EQ(seen, std::vector<std::shared_ptr<QKLFeed>>{placeholder});
  // The null takes the place of the value kept for replay. The second listener is handed that null
  // and skips it, so seen stays at one entry.
  manager_->postChannel().leadingTerminal().sendNext(nullptr);
  qkl::ScopedDisposable second(listen());
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(CircleTest, DeletingDropsOnlyPlaceholders) {
  post(feed(0, "u-1"));
  // Its uuid matches no placeholder, so the list keeps its one entry.
  manager_->deleteChannel().leadingTerminal().sendNext(feed(5, "other"));
  EXPECT_EQ(manager_->fakeFeedList().size(), 1u);
  manager_->deleteChannel().leadingTerminal().sendNext(feed(0, "u-1"));
  EXPECT_TRUE(manager_->fakeFeedList().empty());
  EXPECT_TRUE(stored(storeA_).empty());
}

TEST_F(CircleTest, ActivityMapKeepsOnlyRealActivities) {
  // 0 is also the answer for an unmapped uuid, so storing it would say nothing. Neither this call
  // nor the one without a uuid may even create the stored map.
  manager_->setActID(0, "u-1");
  manager_->setActID(7, std::nullopt);
  EXPECT_EQ(manager_->actIDForFakeFeedID("u-1"), 0);
  EXPECT_FALSE(storeA_->getValue(QKLFeedManager::kFake2ActMapKey).has_value());
  manager_->setActID(7, "u-2");
  EXPECT_EQ(manager_->actIDForFakeFeedID("u-2"), 7);
  manager_->setActID(8, "u-3");
  manager_->removeFakeFeedID("u-2");
  manager_->removeFakeFeedID("never mapped");
  EXPECT_EQ(manager_->actIDForFakeFeedID("u-2"), 0);
  using ActMap = std::map<std::string, int64_t>;
  EXPECT_EQ(storeA_->get<ActMap>(QKLFeedManager::kFake2ActMapKey), (ActMap{{"u-3", 8}})) << "the stored map forgets it too";
  // The next run (a new manager over the same store) does not find the posted placeholder's activity.
  auto again = QKLFeedManager::create([this] { return storeA_; });
  EXPECT_EQ(again->actIDForFakeFeedID("u-2"), 0);
  EXPECT_EQ(again->actIDForFakeFeedID("u-3"), 8);
}

TEST_F(CircleTest, PlaceholdersBelongToTheUserOfTheirStore) {
  post(feed(0, "u-1"));
  manager_->setActID(7, "u-1");
  current_ = storeB_;
  EXPECT_TRUE(manager_->fakeFeedList().empty());
  EXPECT_EQ(manager_->actIDForFakeFeedID("u-1"), 0);
  // This write must land in storeB_ alone. A list carried over from the other user would show up
  // below as a changed storeA_.
  post(feed(0, "u-b"));
  EXPECT_EQ(stored(storeA_).size(), 1u);
  EXPECT_EQ(stored(storeA_)[0]->uuid(), "u-1");
  current_ = storeA_;
  ASSERT_EQ(manager_->fakeFeedList().size(), 1u);
  EXPECT_EQ(manager_->fakeFeedList()[0]->uuid(), "u-1");
  EXPECT_EQ(manager_->actIDForFakeFeedID("u-1"), 7);
}

TEST_F(CircleTest, PlaceholderFeedOfANewPost) {
  auto content = std::make_shared<QKLLinkText>();
  content->setText("hi");
  std::vector<std::string> photos{"file:///a.jpg"};
  auto placeholder = FeedProvdier::createFeedWithContent(content, photos);
  // Changing the caller's vector afterwards shows that the placeholder holds its own copy of the
  // photo list.
  photos.push_back("file:///b.jpg");
  EXPECT_EQ(placeholder->feedId(), 0);
  EXPECT_EQ(placeholder->content(), content);
  EXPECT_EQ(placeholder->user(), user_);
  EXPECT_EQ(placeholder->createTime(), qkl::nowSeconds());
  // Lower-case hex digits in groups of 8, 4, 4, 4 and 12; an upper-case uuid fails the match.
  EXPECT_TRUE(std::regex_match(*placeholder->uuid(), std::regex("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}")));
  EXPECT_EQ(*placeholder->photoList(), std::vector<std::string>{"file:///a.jpg"});
}

TEST_F(CircleTest, ALikeCountsOnceAndUnlikeRemovesEveryEntryAndStopsAtZero) {
  auto f = feed(3, std::nullopt);
  FeedProvdier::udpateFeed(f, true);
  FeedProvdier::udpateFeed(f, true);
  EXPECT_EQ(f->likeCount(), 1) << "liking a liked feed adds nothing";
  EXPECT_EQ(f->likeList()->size(), 1u);
  // A list that already holds the user twice (an older copy) loses both entries.
  f->likeList()->push_back(user_);
  // The count matches the two entries. One unlike removes both of them but lowers the count by
  // one, from 2 to 1.
  f->setLikeCount(2);
  FeedProvdier::udpateFeed(f, false);
  EXPECT_EQ(f->likeCount(), 1);
  EXPECT_TRUE(f->likeList()->empty());
  EXPECT_FALSE(f->isLiked());
  auto unliked = feed(4, std::nullopt);
  EXPECT_EQ(FeedProvdier::udpateFeed(unliked, false)->likeCount(), 0) << "an unlike never counts below 0";
}

TEST_F(CircleTest, CollectionCountNeverGoesBelowZero) {
  auto f = feed(3, std::nullopt);
  // Mind the spelling: updateFeed sets the collected flag, while udpateFeed with a bool sets the
  // like.
  FeedProvdier::updateFeed(f, false);
  EXPECT_EQ(f->collectedCount(), 0);
  FeedProvdier::updateFeed(f, true);
  EXPECT_EQ(f->collectedCount(), 1);
  EXPECT_TRUE(f->isCollected());
}

TEST_F(CircleTest, CommentsAreAddedAndDeletedLocally) {
  auto f = feed(3, std::nullopt);
  f->setCommentCount(5);
  FeedProvdier::udpateFeed(f, std::string("好"), nullptr);
  ASSERT_EQ(f->commentList()->size(), 1u);
  auto comment = f->commentList()->front();
  EXPECT_EQ(comment->commentId(), 0);
  EXPECT_EQ(comment->user(), user_);
  EXPECT_EQ(comment->content()->text(), "好");
  // A local comment joins the list but leaves the count as it was set.
  EXPECT_EQ(f->commentCount(), 5);
  // The twin is another object with the same values, so the deletion has to match by content and
  // not by pointer.
  auto twin = std::make_shared<QKLComment>(*comment);
  FeedProvdier::udpateFeed(f, twin);
  EXPECT_TRUE(f->commentList()->empty());
}

TEST_F(CircleTest, DisplayFlagsLiveOnlyInMemory) {
  auto shown = feed(0, "u-flags");
  shown->showAllSummary = true;
  shown->showMoreSummary = true;
  auto plain = feed(0, "u-flags");
  // The flags take no part in equality or in the description, so two copies of a feed that differ
  // only in how they are shown count as the same.
  EXPECT_TRUE(shown->isEqual(*plain));
  EXPECT_EQ(shown->description(), plain->description());
  post(shown);
  const auto kept = stored(storeA_);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FALSE(kept[0]->showAllSummary);
  EXPECT_FALSE(kept[0]->showMoreSummary);
}

}  // namespace
