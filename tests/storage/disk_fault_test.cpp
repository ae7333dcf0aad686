// What the storage manager, the drafts and the profile do when the disk fails under them: nothing
// crashes, nothing stored earlier is lost, and the next write after recovery stores everything.
#include <gtest/gtest.h>

#include <map>

#include "protocol/accounts/AccountsTypes.h"
#include "storage/DraftManager.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"

namespace {

// A phone whose stores live in memory; a store missing from `disks` cannot be opened.
class DiskFaultTest : public ::testing::Test {
 protected:
  // Each call acts as a new launch over the same disks, so what one manager stored the next one
  // finds. The opener captures the fixture and looks names up when asked, so the manager must not
  // outlive the fixture.
  std::unique_ptr<QKLStorageManager> makeStorage() {
    QKLStorageManager::Environment environment;
    // No such folder is needed, because openStore below replaces opening files.
    environment.libraryFolder = "/nonexistent";
    environment.databaseVersion = [] { return int64_t{3}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    environment.openStore = [this](const std::filesystem::path&, const std::string& name) -> std::shared_ptr<KeyValueStore> {
      auto it = disks_.find(name);
      return it == disks_.end() ? nullptr : it->second;
    };
    return std::make_unique<QKLStorageManager>(environment);
  }

  // Asking for a name is what makes it openable: the first call creates the store, later calls
  // return the same one with its contents and fault switches.
  std::shared_ptr<FakeKeyValueStore> disk(const std::string& name) {
    auto& store = disks_[name];
    if (!store) store = FakeKeyValueStore::create(name);
    return store;
  }

  std::map<std::string, std::shared_ptr<FakeKeyValueStore>> disks_;
};

TEST_F(DiskFaultTest, AUserStoreThatCannotOpenReadsAsEmptyAndDropsWrites) {
  // The two shared stores exist, so the user's store is the only one that fails to open.
  disk(QKLStorageManager::kCommonDBName);
  disk(QKLStorageManager::kLoginInfoDBName);
  auto storage = makeStorage();
  storage->loadUserDB("1001");  // no disk of that name
  EXPECT_EQ(storage->userDB(), nullptr);
  // Without a store the version reads as -1, which differs from the 3 this environment reports.
  EXPECT_EQ(storage->userDbVersion(), -1);
  storage->updateLastPublishHomeworkDate(qkl::Clock::TimePoint(std::chrono::seconds(100)));
  EXPECT_EQ(storage->lastPublishHomeworkTimestamp(), 0);
  storage->cleanDB();

  QKLUserProfileManager profile(*storage);
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(1001);
  profile.setLoginUser(user);
  profile.saveUserInfo();
  profile.restoreUserInfo();
  // Restoring replaces the user in memory with what the store holds; here there is nothing, so
  // even the user set a moment ago is gone.
  EXPECT_EQ(profile.loginUser(), nullptr);

  DraftManager drafts(*storage);
  drafts.setDraftOfFeedWithContent("text", {}, 0);
  EXPECT_FALSE(drafts.getDraftOfFeed(0));
}

TEST_F(DiskFaultTest, TheLoginHistoryLeavesTheCommonStoreOnlyOnceItIsWritten) {
  auto common = disk(QKLStorageManager::kCommonDBName);
  auto loginInfo = disk(QKLStorageManager::kLoginInfoDBName);
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(1001);
  // Puts the history where the move starts from, the common store.
  ASSERT_TRUE(common->put(QKLStorageManager::kLoginHistorysKey, std::vector<std::shared_ptr<QKLUserInfo>>{user}));

  // The copy must succeed before the original is removed. In the other order, this fault would
  // lose the history from both stores.
  loginInfo->setFailWrites(true);
  makeStorage()->openSharedStores();
  EXPECT_TRUE(common->getValue(QKLStorageManager::kLoginHistorysKey)) << "not written: still where it was";
  EXPECT_FALSE(loginInfo->getValue(QKLStorageManager::kLoginHistorysKey));

  loginInfo->setFailWrites(false);
  // A second launch finds the history still in the common store and finishes the move.
  makeStorage()->openSharedStores();
  EXPECT_FALSE(common->getValue(QKLStorageManager::kLoginHistorysKey));
  auto moved = loginInfo->get<std::vector<std::shared_ptr<QKLUserInfo>>>(QKLStorageManager::kLoginHistorysKey);
  ASSERT_TRUE(moved);
  ASSERT_EQ(moved->size(), 1u);
  EXPECT_EQ(moved->front()->userId(), 1001);
}

TEST_F(DiskFaultTest, ProfileAndDraftsKeepWhatWasStoredThroughAFailingDisk) {
  disk(QKLStorageManager::kCommonDBName);
  disk(QKLStorageManager::kLoginInfoDBName);
  auto userDisk = disk("1001");
  auto storage = makeStorage();
  storage->loadUserDB("1001");
  ASSERT_EQ(storage->userDB(), userDisk);
  QKLUserProfileManager profile(*storage);
  DraftManager drafts(*storage);

  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(1001);
  user->setNickName("王老师");
  profile.setLoginUser(user);
  profile.saveUserInfo();
  drafts.setDraftOfFeedWithContent("first", {}, 0);

  userDisk->setFailWrites(true);
  // A copy, so that the new name does not also change the first object, which still holds the old
  // one.
  auto renamed = std::make_shared<QKLUserInfo>(*user);
  renamed->setNickName("李老师");
  profile.setLoginUser(renamed);
  profile.saveUserInfo();
  drafts.setDraftOfFeedWithContent("second", {}, 0);
  // The removal fails like the write before it, so the draft "first" must survive both.
  drafts.removeDraftOfFeedWithActId(0);
  EXPECT_EQ(profile.loginUser(), renamed) << "memory keeps the edit";

  // A read fault hides the stored values for its duration; they are still there afterwards.
  userDisk->setFailReads(true);
  EXPECT_FALSE(drafts.getDraftOfFeed(0));
  // Restoring during a read fault empties the user in memory but leaves the store untouched, which
  // is why the next restore brings it back.
  profile.restoreUserInfo();
  EXPECT_EQ(profile.loginUser(), nullptr);
  userDisk->setFailReads(false);

  profile.restoreUserInfo();
  ASSERT_TRUE(profile.loginUser());
  // The rename was only ever in memory, so the restore returns the earlier name.
  EXPECT_EQ(profile.loginUser()->nickName(), "王老师") << "the failed save left the stored one";
  ASSERT_TRUE(drafts.getDraftOfFeed(0));
  EXPECT_EQ(drafts.getDraftOfFeed(0)->content, "first");

  userDisk->setFailWrites(false);
  // The restore above put the old user back into memory, so the edit has to be set again before it
  // can be saved.
  profile.setLoginUser(renamed);
  profile.saveUserInfo();
  profile.restoreUserInfo();
  EXPECT_EQ(profile.loginUser()->nickName(), "李老师");
}

}  // namespace
