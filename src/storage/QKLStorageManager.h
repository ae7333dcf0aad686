#ifndef QKL_STORAGE_QKLSTORAGEMANAGER_H_
#define QKL_STORAGE_QKLSTORAGEMANAGER_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/Clock.h"
#include "foundation/KeyedArchive.h"
#include "storage/KeyValueStore.h"
#include "storage/OrderedStore.h"

namespace qkl {
class UserDefaults;
}

// Owner of the client's three local stores: the common store "AppCommon" (every user of the
// phone), the login-info store "AppLoginInfoDB" (cookies, login history, role lists; outlives
// sign-out) and the store of the signed-in role, named by its user id. Also applies the database
// version rules and keeps the bind-mobile prompt's once-per-version flag, the time of the last
// homework publication and the update-status flag.
//
// The common and login-info stores open at the first use of either (or openSharedStores()), not
// when the manager is made: a start that shows no stored data before its first frame opens them
// after it. A store that cannot be opened leaves its reference empty: reads through it are none
// (version stamps -1, the homework time 0, the update status false) and writes are dropped.
//
// Store references change only on the main thread
// (session load, role switch, sign-out) and are handed out under a small lock, so the transport's
// callback queue may use loginInfoDB() at any time.
class QKLStorageManager {
 public:
  // What the manager needs of its surroundings.
  struct Environment {
    // Where the stores live (the phone's Library folder).
    std::filesystem::path libraryFolder;
    // The application's database version (-1 when it declares none) and short version.
    std::function<int64_t()> databaseVersion;
    std::function<std::string()> shortVersion;
    // Holds "shortVersionString". REQUIRES: outlives the manager.
    qkl::UserDefaults* userDefaults = nullptr;
    // Opens the store `name` in `folder` (nullptr: it cannot be opened); none: KeyValueStore::openAt.
    // Called for two stores at once, from two threads, when the shared stores open.
    std::function<std::shared_ptr<KeyValueStore>(const std::filesystem::path& folder, const std::string& name)> openStore;
  };

  // The data folder, the main bundle's "DatabaseVersion" and "CFBundleShortVersionString", and
  // the standard user defaults.
  static Environment defaultEnvironment();

  // Opens nothing yet: see openSharedStores().
  explicit QKLStorageManager(Environment environment);

  QKLStorageManager(const QKLStorageManager&) = delete;
  QKLStorageManager& operator=(const QKLStorageManager&) = delete;

  // The running client core's manager. REQUIRES: a core is running.
  static QKLStorageManager& sharedManager();

  // Opens the common and login-info stores, once: moves the login history and the cookie list
  // that earlier releases kept in the common store over to the login-info store, then empties the
  // common store when it carries a stamp of another database version, before anyone reads it.
  // The first use of either store does it too. Any thread; a second caller waits for the first.
  void openSharedStores() const;

  // The common and login-info stores open first (openSharedStores()).
  std::shared_ptr<KeyValueStore> commonDB() const;
  std::shared_ptr<KeyValueStore> loginInfoDB() const;
  std::shared_ptr<KeyValueStore> userDB() const;
  // Replace the opened store (opening the shared stores first, so that their opening never
  // replaces what is set here).
  void setCommonDB(std::shared_ptr<KeyValueStore> store);
  void setLoginInfoDB(std::shared_ptr<KeyValueStore> store);
  // nullptr after sign-out.
  void setUserDB(std::shared_ptr<KeyValueStore> store);

  // Closes the user store being replaced, opens the store `name` as the user store, and empties
  // and restamps it when its stamp differs from the application's database version.
  void loadUserDB(const std::string& name);

  // The chat's message store of the IM user `userName` ("IMStore_<name>" in the Library folder),
  // or nullptr when it cannot be opened or the name is no plain folder name. The caller owns it.
  std::shared_ptr<OrderedStore> openImStore(const std::string& userName) const;

  // Empties the common store when it carries a stamp (not -1) other than the application's
  // database version. Writes no stamp. The shared stores' opening does it.
  void checkCommonDbVersion();

  // Stamps: -1 when absent or when there is no store.
  int64_t userDbVersion() const;
  int64_t commonDbVersion() const;
  void setUserDbVersion(int64_t version);
  void setCommonDbVersion(int64_t version);

  // Empties the common store and then the user store, each only when open.
  void cleanDB();

  // True once after installation and once after every change of the application's short
  // version; false on every other call.
  bool needShowBindingViewController();

  // Records the time of the last homework publication in the user store; none does nothing.
  void updateLastPublishHomeworkDate(std::optional<qkl::Clock::TimePoint> date);
  // Seconds since 1970 of that time; 0 when absent or when there is no user store.
  double lastPublishHomeworkTimestamp() const;

  // Puts `value` under "updateStatue" in the common store.
  void setUpdateStatue(const qkl::ArchiveValue& value);
  template <class T>
  void setUpdateStatue(const T& value) {
    setUpdateStatue(qkl::archiveEncode(value));
  }
  // The truth of that value (a Boolean, a non-zero number, or a text such as "YES" or "1");
  // false when absent.
  bool isUpdateStatue() const;

  // Store names and keys.
  static constexpr const char* kCommonDBName = "AppCommon";
  static constexpr const char* kLoginInfoDBName = "AppLoginInfoDB";
  static constexpr const char* kCommonDatabaseVersionKey = "CommonDatabaseVersion";
  static constexpr const char* kUserDatabaseVersionKey = "UserDatabaseVersion";
  static constexpr const char* kUpdateStatueKey = "updateStatue";
  static constexpr const char* kLastPublishHomeworkDateKey = "updateLastPublishHomeworkDate";
  static constexpr const char* kLoginHistorysKey = "loginHistorys";
  static constexpr const char* kCookiesKey = "cookies";
  static constexpr const char* kShortVersionStringKey = "shortVersionString";

 private:
  std::shared_ptr<KeyValueStore> open(const std::string& name) const;
  // The steps of openSharedStores(), over the stores just opened.
  static void moveLoginHistory(KeyValueStore* common, KeyValueStore* loginInfo);
  static void moveCookies(KeyValueStore* common, KeyValueStore* loginInfo);
  void checkCommonDbVersion(KeyValueStore* common) const;

  // Constant after construction.
  const Environment environment_;

  mutable std::once_flag sharedOpened_;
  // The references below are protected by mutex_ (never held during store operations).
  mutable std::mutex mutex_;
  mutable std::shared_ptr<KeyValueStore> commonDB_;  // set once by openSharedStores()
  mutable std::shared_ptr<KeyValueStore> loginInfoDB_;
  std::shared_ptr<KeyValueStore> userDB_;
};

#endif  // QKL_STORAGE_QKLSTORAGEMANAGER_H_
