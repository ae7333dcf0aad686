/*
 * Covers the typed key-value store over LevelDB: round trips, unreadable values, closing,
 * exclusive opening, folder names, and durability across threads and a killed process. Each test
 * has a temporary folder and opens stores in it by name. LevelDB lets one object at a time hold a
 * database, so a test that reopens a store must first close or drop the earlier one. Failures show
 * up as empty results or false, not as exceptions.
 */
#include "storage/KeyValueStore.h"

#include <gtest/gtest.h>
#include <leveldb/db.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "StorageTestSupport.h"
#include "protocol/accounts/AccountsTypes.h"

namespace {

class KeyValueStoreTest : public ::testing::Test {
 protected:
  // Gives an empty pointer when the database cannot be opened, for instance while another object
  // holds the same name.
  std::shared_ptr<KeyValueStore> open(const std::string& name = "store") {
    return KeyValueStore::openAt(folder_.path(), name);
  }

  // Writes raw bytes past the store, as damage on disk would.
  void writeRaw(const std::string& name, const std::string& key, const std::string& bytes) {
    leveldb::DB* db = nullptr;
    leveldb::Options options;
    options.create_if_missing = true;
    ASSERT_TRUE(leveldb::DB::Open(options, (folder_.path() / name).string(), &db).ok());
    ASSERT_TRUE(db->Put(leveldb::WriteOptions(), key, bytes).ok());
    // Deleting the handle releases LevelDB's lock; while it is held, the store under test could
    // not open this database.
    delete db;
  }

  qkltest::TempFolder folder_;
};

std::shared_ptr<QKLUserInfo> user(int64_t id, const std::string& name) {
  auto info = std::make_shared<QKLUserInfo>();
  info->setUserId(id);
  info->setNickName(name);
  info->setGender(1);
  return info;
}

TEST_F(KeyValueStoreTest, ValuesComeBackWholeAndTyped) {
  auto store = open();
  ASSERT_TRUE(store);
  const std::vector<std::shared_ptr<QKLUserInfo>> users = {user(1, "一"), user(2, "two")};
  EXPECT_TRUE(store->put("users", users));
  EXPECT_TRUE(store->put("n", int64_t{-7}));
  EXPECT_TRUE(store->put("flag", true));
  EXPECT_TRUE(store->put("map", std::map<int64_t, std::string>{{5, "five"}}));

  auto back = store->get<std::vector<std::shared_ptr<QKLUserInfo>>>("users");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ(*(*back)[0]->nickName(), "一");
  EXPECT_EQ((*back)[1]->gender(), 1);
  EXPECT_EQ(store->get<int64_t>("n"), -7);
  EXPECT_EQ(store->get<bool>("flag"), true);
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((store->get<std::map<int64_t, std::string>>("map")->at(5)), "five");

  // Absent keys, values of another kind and a stored null all read as none.
  EXPECT_FALSE(store->get<int64_t>("missing"));
  // The entry exists but holds the integer -7, and it is not converted to text.
  EXPECT_FALSE(store->get<std::string>("n"));
  // Storing a null pointer succeeds, yet reads cannot tell it from an absent key.
  EXPECT_TRUE(store->put("nothing", std::shared_ptr<QKLUserInfo>()));
  EXPECT_FALSE(store->getValue("nothing"));

  store->remove("n");
  store->remove("never-there");
  EXPECT_FALSE(store->get<int64_t>("n"));
}

TEST_F(KeyValueStoreTest, DamagedBytesReadAsNone) {
  writeRaw("store", "bad", "\xff\x00garbage");
  auto store = open();
  // One unreadable value must not stop the database from opening; only reads of that key come back
  // empty.
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->getValue("bad"));
  EXPECT_FALSE(store->get<std::string>("bad"));
}

TEST_F(KeyValueStoreTest, RemoveAllEmptiesTheStore) {
  auto store = open();
  for (int i = 0; i < 50; ++i) store->put("k" + std::to_string(i), i);
  store->removeAll();
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(store->getValue("k" + std::to_string(i)));
}

TEST_F(KeyValueStoreTest, ClosedStoreReadsEmptyAndDropsWrites) {
  auto store = open();
  store->put("k", std::string("v"));
  store->close();
  // Closing twice is allowed, so owners need not track who closed first.
  store->close();
  EXPECT_TRUE(store->isClosed());
  EXPECT_FALSE(store->getValue("k"));
  EXPECT_FALSE(store->put("k2", 1));
  // Neither removal may reach the disk once the store is closed: "k" is still there after
  // reopening.
  store->remove("k");
  store->removeAll();

  // Opens although the first object is still alive, because close() already gave up the lock.
  auto again = open();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get<std::string>("k"), "v");
  EXPECT_FALSE(again->getValue("k2"));
}

TEST_F(KeyValueStoreTest, OneOpenObjectPerDatabase) {
  auto first = open();
  ASSERT_TRUE(first);
  EXPECT_FALSE(open()) << "leveldb's lock keeps a second object out";
  first.reset();  // a dropped store closes itself
  EXPECT_TRUE(open());
}

TEST_F(KeyValueStoreTest, NamesStayInsideTheFolder) {
  for (const char* name : {"", ".", "..", "../escape", "a/b"}) {
    // The parent is a subfolder, so that "../escape" would land in the test's own folder, where
    // the next check looks for it.
    EXPECT_FALSE(KeyValueStore::openAt(folder_.path() / "lib", name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "escape"));
  // Parent folders that do not exist yet are created on the way.
  EXPECT_TRUE(KeyValueStore::openAt(folder_.path() / "lib" / "deeper", "123456"));
}

TEST_F(KeyValueStoreTest, UnopenableParentGivesNone) {
  // A regular file stands where the parent folder should be, so no database can be created beneath
  // it.
  std::filesystem::path file = folder_.path() / "file";
  { std::ofstream(file) << "x"; }
  EXPECT_FALSE(KeyValueStore::openAt(file, "store"));
}

// The transport writes cookies from its own queue while the main thread may close a store.
TEST_F(KeyValueStoreTest, CloseWhileAnotherThreadWrites) {
  auto store = open();
  std::atomic<bool> closed{false};
  std::thread writer([&] {
    // Makes at least 100 rounds and goes on until the close is announced, so some calls run before
    // the close and some may overlap or follow it. The break further down bounds the loop if the
    // flag is never set.
    for (int i = 0; !closed || i < 100; ++i) {
      store->put("cookies", i);
      store->getValue("cookies");
      if (i > 100000) break;
    }
  });
  while (!store->get<int>("cookies")) std::this_thread::yield();
  // Deliberately not synchronised with the writer: puts and reads in progress must finish or be
  // dropped without touching a closed database.
  store->close();
  closed = true;
  writer.join();
  EXPECT_FALSE(store->getValue("cookies"));
}

// Writes are not synced, but they reach the operating system at once: a process killed right
// after its puts loses nothing, and the database opens again cleanly.
TEST_F(KeyValueStoreTest, SurvivesAProcessKilledAfterUnsyncedPuts) {
  constexpr int kCount = 300;
  // The parent has not opened "crash" yet, so the child is the first to hold its lock.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = open("crash");
    // Leaves through _exit so that the child runs neither the fixture's clean-up nor the rest of
    // the test run. Code 3 means the store did not open, 4 that the kill did not take effect.
    if (!store) ::_exit(3);
    for (int i = 0; i < kCount; ++i) {
      store->put("user" + std::to_string(i), user(i, std::string(200, 'x')));
    }
    ::kill(::getpid(), SIGKILL);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must have died by the signal; a normal exit would mean it never got through its
  // puts, and the code says why.
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  // The operating system dropped the dead child's lock, so the parent can open the database
  // without any repair step.
  auto store = open("crash");
  ASSERT_TRUE(store);
  for (int i = 0; i < kCount; ++i) {
    auto back = store->get<std::shared_ptr<QKLUserInfo>>("user" + std::to_string(i));
    // Two layers are checked: the optional says the key was readable, the pointer inside it that a
    // record was decoded.
    ASSERT_TRUE(back && *back) << i;
    EXPECT_EQ((*back)->userId(), i);
  }
  store->put("after", 1);
  EXPECT_EQ(store->get<int>("after"), 1);
}

}  // namespace
