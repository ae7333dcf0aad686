/*
 * Covers the manager of three stores: the common one, the login-info one and the one of the
 * signed-in user. Shared stores open on first use, and at that point login history and cookies
 * move from the common store to the login-info store, and the version stamp decides whether the
 * common store is emptied. The user store opens through loadUserDB, with a stamp rule of its own.
 * Tests prepare the disk with plain stores, release them, then launch a manager on the same phone
 * folder; launching again stands for an app restart.
 */
#include "storage/QKLStorageManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "StorageTestSupport.h"
#include "session/QKLCookie.h"
#include "protocol/accounts/AccountsTypes.h"

namespace {

using Users = std::vector<std::shared_ptr<QKLUserInfo>>;

// The account id is ten times the user id, so the two cannot be mistaken for each other.
std::shared_ptr<QKLUserInfo> user(int64_t id) {
  auto info = std::make_shared<QKLUserInfo>();
  info->setUserId(id);
  info->setAccountId(id * 10);
  return info;
}

std::vector<std::shared_ptr<QKLCookie>> cookies() {
  auto cookie = std::make_shared<QKLCookie>();
  cookie->setUserId(42);
  cookie->setToken("t");
  return {cookie};
}

class StorageManagerTest : public ::testing::Test {
 protected:
  // Writes into the common store as an earlier release left it, then lets go of it.
  template <class F>
  void earlierRelease(F fill) {
    // The handle is local because the manager launched later must be able to take the lock on this
    // database.
    auto common = KeyValueStore::openAt(phone_.library(), QKLStorageManager::kCommonDBName);
    ASSERT_TRUE(common);
    fill(*common);
  }

  qkltest::Phone phone_;
};

TEST_F(StorageManagerTest, FirstLaunchCreatesEmptySharedStores) {
  auto manager = phone_.launch();
  EXPECT_FALSE(std::filesystem::exists(phone_.library() / "AppCommon")) << "opened before its first use";
  EXPECT_FALSE(std::filesystem::exists(phone_.library() / "AppLoginInfoDB"));
  // Checking the version opens the common store, which the launch alone had not done.
  manager->checkCommonDbVersion();
  ASSERT_TRUE(manager->commonDB());
  ASSERT_TRUE(manager->loginInfoDB());
  EXPECT_FALSE(manager->userDB());
  EXPECT_TRUE(std::filesystem::is_directory(phone_.library() / "AppCommon"));
  EXPECT_TRUE(std::filesystem::is_directory(phone_.library() / "AppLoginInfoDB"));
  // -1 means no stamp. The check does not write one into a new common store.
  EXPECT_EQ(manager->commonDbVersion(), -1);
  EXPECT_EQ(manager->userDbVersion(), -1);
  EXPECT_FALSE(manager->loginInfoDB()->getValue(QKLStorageManager::kLoginHistorysKey));
  EXPECT_FALSE(manager->loginInfoDB()->getValue(QKLStorageManager::kCookiesKey));
  // No user store: reads give their none values and writes are dropped.
  EXPECT_EQ(manager->lastPublishHomeworkTimestamp(), 0);
  manager->updateLastPublishHomeworkDate(qkl::Clock::TimePoint(std::chrono::seconds(5)));
  // Dropped as there is no user store to hold the stamp, so the version still reads -1.
  manager->setUserDbVersion(9);
  EXPECT_EQ(manager->userDbVersion(), -1);
  EXPECT_FALSE(manager->isUpdateStatue());
}

TEST_F(StorageManagerTest, HistoryAndCookiesMoveAndSurviveTheCommonReset) {
  earlierRelease([](KeyValueStore& common) {
    common.put(QKLStorageManager::kLoginHistorysKey, Users{user(1), user(2)});
    common.put(QKLStorageManager::kCookiesKey, cookies());
    common.put(QKLStorageManager::kCommonDatabaseVersionKey, int64_t{2});
    // An ordinary entry that no move rescues; its absence later proves the store really was
    // emptied.
    common.put("other", 1);
  });
  auto manager = phone_.launch();
  manager->checkCommonDbVersion();  // stamp 2, application 3: emptied

  EXPECT_FALSE(manager->commonDB()->getValue(QKLStorageManager::kLoginHistorysKey));
  EXPECT_FALSE(manager->commonDB()->getValue(QKLStorageManager::kCookiesKey));
  EXPECT_FALSE(manager->commonDB()->getValue("other"));
  // The history can only be here if the move ran before the reset, as the reset wipes the store it
  // is read from.
  auto history = manager->loginInfoDB()->get<Users>(QKLStorageManager::kLoginHistorysKey);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 2u);
  EXPECT_EQ((*history)[0]->userId(), 1);
  auto moved = manager->loginInfoDB()->get<std::vector<std::shared_ptr<QKLCookie>>>(QKLStorageManager::kCookiesKey);
  ASSERT_TRUE(moved);
  EXPECT_EQ((*moved)[0]->userId(), 42);
}

TEST_F(StorageManagerTest, HistoryMoveRules) {
  // `copied` says whether the stored history replaces the one already in the login-info store,
  // `leftInCommon` whether the common store still has its entry afterwards.
  struct Case {
    const char* name;
    qkl::ArchiveValue stored;
    bool copied;
    bool leftInCommon;
  };
  // Any list is taken out of the common store, but only one with real user records overwrites the
  // destination. A value that is not a list is left where it was.
  const std::vector<Case> cases = {
      {"empty list", qkl::archiveEncode(Users{}), false, false},
      {"list of another record", qkl::archiveEncode(cookies()), false, false},
      {"list of numbers", qkl::archiveEncode(std::vector<int>{1, 2}), false, false},
      {"not a list", qkl::ArchiveValue::string("history"), false, true},
      {"valid", qkl::archiveEncode(Users{user(7)}), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate phone per case keeps one case's stores from leaking into the next.
    qkltest::Phone phone;
    {
      auto common = KeyValueStore::openAt(phone.library(), QKLStorageManager::kCommonDBName);
      common->putValue(QKLStorageManager::kLoginHistorysKey, c.stored);
    }
    {
      auto earlier = KeyValueStore::openAt(phone.library(), QKLStorageManager::kLoginInfoDBName);
      // User 99 is already in the destination, so a wrongly copied empty or foreign list would
      // show up as lost data.
      earlier->put(QKLStorageManager::kLoginHistorysKey, Users{user(99)});
    }
    auto manager = phone.launch();
    // This first access to the common store is what sets off the move, so it has to come before
    // the login-info store is judged.
    EXPECT_EQ(manager->commonDB()->getValue(QKLStorageManager::kLoginHistorysKey).has_value(), c.leftInCommon);
    auto history = manager->loginInfoDB()->get<Users>(QKLStorageManager::kLoginHistorysKey);
    ASSERT_TRUE(history);
    // The valid case replaces user 99 with user 7; the other four must leave 99 untouched.
    EXPECT_EQ((*history)[0]->userId(), c.copied ? 7 : 99);
  }
}

TEST_F(StorageManagerTest, MovesKeepDataWhenTheLoginInfoStoreCannotOpen) {
  earlierRelease([](KeyValueStore& common) {
    common.put(QKLStorageManager::kLoginHistorysKey, Users{user(1)});
    common.put(QKLStorageManager::kCookiesKey, cookies());
  });
  // Holds the lock on the login-info database for the whole test, so the manager cannot open it.
  auto holder = KeyValueStore::openAt(phone_.library(), QKLStorageManager::kLoginInfoDBName);
  auto manager = phone_.launch();
  EXPECT_FALSE(manager->loginInfoDB());
  // The source entries may go only once the destination is available; otherwise the move would
  // lose the only copy.
  EXPECT_TRUE(manager->commonDB()->getValue(QKLStorageManager::kLoginHistorysKey));
  EXPECT_TRUE(manager->commonDB()->getValue(QKLStorageManager::kCookiesKey));
}

TEST_F(StorageManagerTest, UserStoreVersionRule) {
  struct Case {
    std::optional<int64_t> stamp;  // none: a new store
    int64_t appVersion;
    bool emptied;
    std::optional<int64_t> stampAfter;
  };
  // Any difference empties the store, an older stamp (2 against 3) as much as a newer one (3
  // against 2). Afterwards the store carries the application's version.
  const std::vector<Case> cases = {
      {2, 3, true, 3},   {3, 2, true, 2},   {3, 3, false, 3},
      {std::nullopt, 3, false, 3},  // a new store is stamped at once
      {std::nullopt, -1, false, std::nullopt},  // no version declared: nothing written
      {4, -1, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stamp " << c.stamp.value_or(-100) << " app " << c.appVersion);
    qkltest::Phone phone;
    if (c.stamp) {
      // Scoped to this block, so the store is closed before the manager opens it.
      auto earlier = KeyValueStore::openAt(phone.library(), "1001");
      earlier->put(QKLStorageManager::kUserDatabaseVersionKey, *c.stamp);
      earlier->put("cache", 1);
    }
    phone.databaseVersion = c.appVersion;
    auto manager = phone.launch();
    manager->loadUserDB("1001");
    ASSERT_TRUE(manager->userDB());
    // The cache entry exists only where a stamp was prepared, so it must survive for stamp 3 with
    // version 3 and be gone or never written in the other cases.
    EXPECT_EQ(manager->userDB()->getValue("cache").has_value(), c.stamp.has_value() && !c.emptied);
    // Both sides are optionals, so the undeclared version on a new store is checked as "no stamp"
    // rather than as a number.
    EXPECT_EQ(manager->userDB()->get<int64_t>(QKLStorageManager::kUserDatabaseVersionKey), c.stampAfter);
  }
}

TEST_F(StorageManagerTest, CommonStoreIsEmptiedOnceForAForeignStamp) {
  earlierRelease([](KeyValueStore& common) {
    common.put(QKLStorageManager::kCommonDatabaseVersionKey, int64_t{4});
    common.put("stats", 1);
  });
  phone_.databaseVersion = 5;
  {
    // Checked as the store opens, before its first read.
    auto manager = phone_.launch();
    // Stamp 4 does not match version 5, so the very first read already sees an emptied store.
    EXPECT_FALSE(manager->commonDB()->getValue("stats"));
    // The old stamp was wiped with the rest and no new one is written, unlike in the user store.
    // That is why the second launch finds nothing to compare and keeps the new "stats".
    EXPECT_EQ(manager->commonDbVersion(), -1);
    manager->commonDB()->put("stats", 2);
  }
  auto manager = phone_.launch();
  manager->checkCommonDbVersion();
  EXPECT_EQ(manager->commonDB()->get<int>("stats"), 2);
}

TEST_F(StorageManagerTest, LoadingTheSameUserStoreTwiceReopensIt) {
  auto manager = phone_.launch();
  manager->loadUserDB("77");
  auto first = manager->userDB();
  first->put("k", 1);
  manager->loadUserDB("77");
  // The old object must be closed before the same database can be opened again, even though this
  // test still holds a pointer to it.
  EXPECT_TRUE(first->isClosed());
  ASSERT_TRUE(manager->userDB());
  // `first` keeps the old object alive, so its address cannot be reused and the comparison is
  // meaningful.
  EXPECT_NE(manager->userDB(), first);
  EXPECT_EQ(manager->userDB()->get<int>("k"), 1);
}

TEST_F(StorageManagerTest, BindingPromptOncePerShortVersion) {
  {
    auto manager = phone_.launch();
    // Asking has a side effect: the first call records the short version, so the second call for
    // the same version says no.
    EXPECT_TRUE(manager->needShowBindingViewController());
    EXPECT_FALSE(manager->needShowBindingViewController());
  }
  auto manager = phone_.launch();
  EXPECT_FALSE(manager->needShowBindingViewController()) << "kept across launches";
  // Changed under a running manager, which shows that the version is looked up at each call and
  // not remembered from the launch.
  phone_.shortVersion = "5.3.0";
  EXPECT_TRUE(manager->needShowBindingViewController());
  EXPECT_FALSE(manager->needShowBindingViewController());
  EXPECT_EQ(phone_.defaults().stringForKey("shortVersionString"), "5.3.0");
}

TEST_F(StorageManagerTest, HomeworkTimeAndUpdateStatus) {
  auto manager = phone_.launch();
  manager->loadUserDB("5");
  // No date means no write, so the time stays at its default of 0.
  manager->updateLastPublishHomeworkDate(std::nullopt);
  EXPECT_EQ(manager->lastPublishHomeworkTimestamp(), 0);
  // 1600000000250 milliseconds become 1600000000.25 seconds; the fraction must not be cut off.
  manager->updateLastPublishHomeworkDate(qkl::Clock::TimePoint(std::chrono::milliseconds(1600000000250)));
  EXPECT_DOUBLE_EQ(manager->lastPublishHomeworkTimestamp(), 1600000000.25);

  EXPECT_FALSE(manager->isUpdateStatue());
  // The status accepts loosely typed values: nonzero numbers and "YES" count as true, while zero,
  // "0" and a value that is neither number nor text count as false.
  for (const auto& [value, truth] : std::vector<std::pair<qkl::ArchiveValue, bool>>{
           {qkl::ArchiveValue::boolean(true), true}, {qkl::ArchiveValue::integer(0), false},
           {qkl::ArchiveValue::integer(2), true},    {qkl::ArchiveValue::string("YES"), true},
           {qkl::ArchiveValue::string("0"), false},  {qkl::ArchiveValue::list(), false}}) {
    manager->setUpdateStatue(value);
    EXPECT_EQ(manager->isUpdateStatue(), truth);
  }
}

TEST_F(StorageManagerTest, CleanDBEmptiesOpenStores) {
  auto manager = phone_.launch();
  manager->commonDB()->put("a", 1);
  manager->loadUserDB("8");
  manager->userDB()->put("b", 1);
  manager->loginInfoDB()->put("c", 1);
  manager->cleanDB();
  EXPECT_FALSE(manager->commonDB()->getValue("a"));
  EXPECT_FALSE(manager->userDB()->getValue("b"));
  // Login history and cookies live in this store, so cleaning passes it by.
  EXPECT_TRUE(manager->loginInfoDB()->getValue("c"));
  manager->userDB()->close();
  manager->cleanDB();  // a closed user store is left alone
}

}  // namespace
