/*
 * Runs the atomic file writer, the UserDefaults and keychain files and the choice of data folder
 * against real files. Each test works in a temporary folder of its own, and persistence is checked
 * by opening a second object on the same path, so the answer comes from disk and not from the
 * first object's memory. Failed writes are provoked with a file size limit or a path that cannot
 * be written. Several tests also count the folder's entries, which shows temporaries left behind.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

namespace qkl {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests apart when several run at once; whatever an
    // earlier run left under the same name is deleted first.
    dir_ = fs::temp_directory_path() /
           ("qkl-files-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  mode_t modeOf(const fs::path& path) {
    // Zeroed first, so a path that stat cannot read gives mode 0 and fails the comparison with
    // 0600.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
  }
  // Counts names that begin with a dot as well, which matters because the temporaries in these
  // tests have such names.
  size_t fileCount() {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(FilesTest, AtomicWriteReplacesWholeFileWithMode) {
  const fs::path file = dir_ / "a.json";
  put(file, "old");
  ASSERT_EQ(writeFileAtomically(file, byteView("new contents"), 0600), std::nullopt);
  EXPECT_EQ(contents(file), "new contents");
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(fileCount(), 1u);  // no temporary left behind
  EXPECT_EQ(toString(*readFile(file)), "new contents");
  EXPECT_EQ(readFile(dir_ / "missing"), std::nullopt);
  // The file holds 12 bytes and 3 are allowed; the answer is nothing at all, not the first three
  // bytes.
  EXPECT_EQ(readFile(file, 3), std::nullopt);  // larger than allowed
  // A cache file, handed to the system unflushed, is replaced the same way.
  ASSERT_EQ(writeFileAtomically(file, byteView("cached"), 0600, Durability::kCache), std::nullopt);
  EXPECT_EQ(contents(file), "cached");
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(fileCount(), 1u);
}

// Makes every write past `bytes` of any file fail with EFBIG, as a full disk would, while alive.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process at the first write past the limit. Ignored, it lets the
    // write return EFBIG, which the code under test can report.
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // The soft limit alone is lowered. The hard limit stays as it was, so the destructor may raise
    // the soft one again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back before the signal handler, so there is no moment when the low limit meets
  // the default handler.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t previousHandler_;
};

TEST_F(FilesTest, FailedWriteLeavesTheOldFile) {
  const fs::path file = dir_ / "a.json";
  put(file, "old");
  {
    // The limit holds for the whole process, so the block ends it before the checks that follow.
    FileSizeLimit full(64);
    auto error = writeFileAtomically(file, byteView(std::string(1000, 'x')), 0600);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "NSPOSIXErrorDomain");
    EXPECT_EQ(error->code, EFBIG);
  }
  EXPECT_EQ(contents(file), "old");
  EXPECT_EQ(fileCount(), 1u);  // the partial temporary was removed
  // The writer does not create missing parent folders; it reports an error.
  EXPECT_TRUE(writeFileAtomically(dir_ / "no-such-dir" / "f", byteView("x")));
}

TEST_F(FilesTest, DefaultsKeepTheLastGoodFileWhenTheDiskIsFull) {
  const fs::path file = dir_ / "defaults.json";
  UserDefaults defaults(file);
  defaults.setString("short", "k");
  {
    FileSizeLimit full(128);
    defaults.setString(std::string(1000, 'y'), "k");  // the write fails; memory has the value
    EXPECT_EQ(defaults.stringForKey("k"), std::string(1000, 'y'));
    // synchronize returns an optional error, so true here means that the value is still not on
    // disk.
    EXPECT_TRUE(defaults.synchronize());
  }
  // A fresh object reads the file, which still holds the value from before the limit, while
  // `defaults` already answers with the new one.
  EXPECT_EQ(UserDefaults(file).stringForKey("k"), "short");
  EXPECT_EQ(defaults.synchronize(), std::nullopt);  // retried once there is room
  EXPECT_EQ(UserDefaults(file).stringForKey("k"), std::string(1000, 'y'));
}

TEST_F(FilesTest, DefaultsKeepTypesAcrossReload) {
  const fs::path file = dir_ / "defaults.json";
  {
    UserDefaults defaults(file);
    defaults.setBool(true, "use_development_server");
    // This number does not fit into 32 bits, so narrowing on the way to the file or back would
    // show.
    defaults.setInteger(-5000000000, "server_port");
    defaults.setDouble(2.5, "ratio");
    defaults.setString("10.0.0.1", "server_ip");
    defaults.setStringArray({"a", "b"}, "list");
    // The explicit length keeps the leading zero byte, and 0xFF never occurs in UTF-8, so these
    // bytes cannot pass through JSON as plain text.
    defaults.setData(toBytes(std::string("\0\xFF", 2)), "blob");
    defaults.setDictionary({{"k", "v"}}, "dict");
    defaults.setString("gone", "removed");
    defaults.removeObjectForKey("removed");
    defaults.removeObjectForKey("never-set");
  }
  EXPECT_EQ(modeOf(file), 0600u);
  UserDefaults defaults(file);
  EXPECT_TRUE(defaults.boolForKey("use_development_server"));
  EXPECT_EQ(defaults.integerForKey("server_port"), -5000000000);
  EXPECT_EQ(defaults.doubleForKey("ratio"), 2.5);
  EXPECT_EQ(defaults.stringForKey("server_ip"), "10.0.0.1");
  EXPECT_EQ(defaults.stringArrayForKey("list"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(defaults.dataForKey("blob"), toBytes(std::string("\0\xFF", 2)));
  EXPECT_EQ(defaults.dictionaryForKey("dict"), (std::map<std::string, std::string>{{"k", "v"}}));
  EXPECT_FALSE(defaults.hasKey("removed"));
}

// Reading a value as another kind converts it where that makes sense: "12abc" gives its leading
// digits, 12, the number 3 reads as true and as "3", and 2.75 is cut to 2. A missing key gives
// false, 0 or nullopt, depending on the accessor.
TEST_F(FilesTest, DefaultsConvertBetweenKindsAndAnswerEmptyForMissing) {
  UserDefaults defaults(dir_ / "d.json");
  defaults.setString("12abc", "text");
  defaults.setInteger(3, "number");
  defaults.setString("YES", "yes");
  defaults.setDouble(2.75, "real");
  EXPECT_EQ(defaults.integerForKey("text"), 12);
  EXPECT_TRUE(defaults.boolForKey("yes"));
  EXPECT_TRUE(defaults.boolForKey("number"));
  EXPECT_EQ(defaults.stringForKey("number"), "3");
  EXPECT_EQ(defaults.integerForKey("real"), 2);
  EXPECT_EQ(defaults.dataForKey("text"), std::nullopt);       // a text is not data
  EXPECT_EQ(defaults.stringArrayForKey("text"), std::nullopt);
  EXPECT_FALSE(defaults.boolForKey("missing"));
  EXPECT_EQ(defaults.integerForKey("missing"), 0);
  EXPECT_EQ(defaults.stringForKey("missing"), std::nullopt);
}

TEST_F(FilesTest, InterruptedWriteNeverReplacesTheGoodFile) {
  const fs::path file = dir_ / "defaults.json";
  { UserDefaults(file).setString("good", "k"); }
  // A crash during a later write leaves a half-written temporary beside the good file.
  put(dir_ / ".defaults.json.tmp-crashed001", "{\"format\":1,\"values\":{\"k\":{\"type\":\"str");
  UserDefaults reloaded(file);
  EXPECT_EQ(reloaded.stringForKey("k"), "good");
  EXPECT_EQ(fileCount(), 1u);  // the leftover is cleaned up

  put(file, "{ not json");
  UserDefaults corrupt(file);  // an unreadable file starts empty rather than failing
  EXPECT_FALSE(corrupt.hasKey("k"));
  // Writing after the empty start replaces the unreadable text with a whole file again.
  corrupt.setString("fresh", "k");
  EXPECT_EQ(UserDefaults(file).stringForKey("k"), "fresh");
}

TEST_F(FilesTest, DefaultsSurviveConcurrentWriters) {
  const fs::path file = dir_ / "d.json";
  {
    UserDefaults defaults(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // Every thread writes 25 keys of its own, so no key is contested; what the threads share is
      // the object and its file.
      threads.emplace_back([&, t] {
        for (int i = 0; i < 25; ++i) defaults.setInteger(i, "k" + std::to_string(t) + "_" + std::to_string(i));
      });
    }
    // The threads use `defaults` by reference and must end before the block destroys it.
    for (auto& thread : threads) thread.join();
  }
  UserDefaults reloaded(file);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(reloaded.integerForKey("k" + std::to_string(t) + "_24"), 24);
}

TEST_F(FilesTest, KeychainFileIsOwnerOnlyAndSurvivesReload) {
  const fs::path file = dir_ / "keychain.json";
  {
    FileKeychain keychain(file);
    EXPECT_EQ(keychain.setString("token-1", "svc", "alice"), std::nullopt);
    EXPECT_EQ(keychain.setData(toBytes(std::string("\0\1", 2)), "svc", "bob"), std::nullopt);
    // Writing to an existing service and account replaces the item, so "token-2" is expected after
    // the reload.
    EXPECT_EQ(keychain.setString("token-2", "svc", "alice"), std::nullopt);
    EXPECT_EQ(keychain.setString("x", "other", "alice"), std::nullopt);
    // The same account under another service is a separate item, and removing it must leave the
    // one under "svc". Removing an item that does not exist is no error.
    EXPECT_EQ(keychain.removeItem("other", "alice"), std::nullopt);
    EXPECT_EQ(keychain.removeItem("other", "nobody"), std::nullopt);
  }
  EXPECT_EQ(modeOf(file), 0600u);
  put(dir_ / ".keychain.json.tmp-crashed002", "{\"format\":1,\"items\":[");
  FileKeychain keychain(file);
  EXPECT_EQ(keychain.stringForItem("svc", "alice"), "token-2");
  EXPECT_EQ(keychain.dataForItem("svc", "bob"), toBytes(std::string("\0\1", 2)));
  EXPECT_EQ(keychain.dataForItem("other", "alice"), std::nullopt);
  EXPECT_EQ(fileCount(), 1u);
}

TEST_F(FilesTest, KeychainWriteFailureChangesNothing) {
  // The keychain's path is a directory, so every write fails.
  fs::create_directories(dir_ / "keychain.json" / "x");
  FileKeychain keychain(dir_ / "keychain.json");
  EXPECT_TRUE(keychain.setString("t", "svc", "acc"));
  // Unlike UserDefaults, the keychain does not keep a value in memory when it could not be
  // written.
  EXPECT_EQ(keychain.dataForItem("svc", "acc"), std::nullopt);

  MemoryKeychain memory;
  ASSERT_EQ(memory.setString("t", "svc", "acc"), std::nullopt);
  // From here on each change of the memory keychain fails with this error, and the stored "t" must
  // survive both the overwrite and the removal.
  memory.setWriteError(Error{"test", 5, "disk full", {}});
  EXPECT_TRUE(memory.setString("u", "svc", "acc"));
  EXPECT_TRUE(memory.removeItem("svc", "acc"));
  EXPECT_EQ(memory.stringForItem("svc", "acc"), "t");
}

TEST_F(FilesTest, DataFolderFollowsSetterThenEnvironment) {
  setDataFolder(dir_ / "explicit");
  EXPECT_EQ(dataFolder(), dir_ / "explicit");
  EXPECT_EQ(createDataFolder(), std::nullopt);
  EXPECT_TRUE(fs::is_directory(dir_ / "explicit"));
  EXPECT_EQ(fs::status(dir_ / "explicit").permissions(), fs::perms::owner_all);

  // A folder made earlier by someone else with a wider mode is narrowed.
  fs::permissions(dir_ / "explicit", fs::perms::all, fs::perm_options::replace);
  EXPECT_EQ(createDataFolder(), std::nullopt);
  EXPECT_EQ(fs::status(dir_ / "explicit").permissions(), fs::perms::owner_all);
  // An empty path withdraws the explicit folder, so the environment decides: "qkl" under
  // XDG_DATA_HOME if that is set, otherwise .local/share/qkl under HOME.
  setDataFolder({});
  ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  EXPECT_EQ(dataFolder(), dir_ / "qkl");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(dataFolder(), fs::path("/home/someone/.local/share/qkl"));
}

}  // namespace
}  // namespace qkl
