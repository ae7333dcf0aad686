/*
 * Opens, migrates, version-checks and hands out the client's key-value stores. The first call that
 * needs the common or login-info store runs openSharedStores(), which opens both, moves old
 * records across, checks the version stamp and only then publishes the references; later calls
 * just copy a reference under mutex_. The user store takes another path: loadUserDB() closes the
 * old one, opens the new one and empties it when its stamp does not match. The value methods work
 * through these references and treat a null one as no data. openImStore() stands apart, since its
 * result is not kept here.
 */
#include "storage/QKLStorageManager.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <future>

#include "foundation/RunningInstance.h"
#include "foundation/Log.h"
#include "platform/Bundle.h"
#include "platform/DataFolder.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"

namespace {

// "DatabaseVersion" of the bundle as an integer: a number, or a text with a leading integer.
int64_t bundleDatabaseVersion() {
  const auto bundle = qkl::Bundle::mainBundle();
  const nlohmann::json* value = bundle->objectForInfoDictionaryKey("DatabaseVersion");
  if (!value) return -1;
  if (value->is_number_integer()) return value->get<int64_t>();
  // The fraction is dropped, so 3.9 counts as version 3.
  if (value->is_number_float()) return static_cast<int64_t>(value->get<double>());
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  // strtoll reads the leading digits and gives 0 when there are none: "12b" is 12, and "beta" is
  // 0, which counts as a version, unlike the -1 of a missing entry.
  if (value->is_string()) return std::strtoll(value->get<std::string>().c_str(), nullptr, 10);
  return -1;
}

std::string bundleShortVersion() {
  const auto bundle = qkl::Bundle::mainBundle();
  const nlohmann::json* value = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString");
  // A missing entry, or one that is not text, gives an empty version.
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool isUserInfo(const qkl::ArchiveValue& value) {
  // Decodes the value and tests the class of the result; anything that decodes to another class,
  // or to nothing, is not a user record.
  return std::dynamic_pointer_cast<QKLUserInfo>(qkl::ArchiveRegistry::decode(value)) != nullptr;
}

// The truth of a text as the platform reads it: leading blanks and zeros skipped, then "Y", "y",
// "T", "t" or a digit 1-9 (after an optional sign) is true.
bool textIsTrue(const std::string& text) {
  // One pass in a fixed order: blanks, one sign, zeros, then a single deciding character. " -007"
  // reaches '7' and is true, "0" runs out and is false, "0.5" stops at '.' and is false.
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i == text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace

QKLStorageManager::Environment QKLStorageManager::defaultEnvironment() {
  Environment environment;
  environment.libraryFolder = qkl::dataFolder();
  environment.databaseVersion = bundleDatabaseVersion;
  environment.shortVersion = bundleShortVersion;
  environment.userDefaults = &qkl::UserDefaults::standardUserDefaults();
  return environment;
}

QKLStorageManager& QKLStorageManager::sharedManager() {
  return qkl::RunningInstance<QKLStorageManager>::get("QKLStorageManager::sharedManager");
}

std::shared_ptr<OrderedStore> QKLStorageManager::openImStore(const std::string& userName) const {
  // An empty name would otherwise ask for a folder called just "IMStore_".
  if (userName.empty()) return nullptr;
  // Nothing is cached: each call opens the database anew, and leveldb refuses that while an
  // earlier store for the same name is alive. The caller has to hold on to the one it got, or
  // release it before asking again.
  return OrderedStore::openAt(environment_.libraryFolder, "IMStore_" + userName);
}

QKLStorageManager::QKLStorageManager(Environment environment) : environment_(std::move(environment)) {}

void QKLStorageManager::openSharedStores() const {
  // The steps below use the local pointers on purpose: commonDB() or loginInfoDB() called in here
  // would enter the same call_once from inside itself and hang.
  std::call_once(sharedOpened_, [this] {
    // Side by side: a first start creates both stores, and each creation waits on the disk.
    std::future<std::shared_ptr<KeyValueStore>> loginInfoOpening =
        std::async(std::launch::async, [this] { return open(kLoginInfoDBName); });
    std::shared_ptr<KeyValueStore> common = open(kCommonDBName);
    std::shared_ptr<KeyValueStore> loginInfo = loginInfoOpening.get();
    // Both moves must come before the version check, which may empty the common store and the
    // records still in it.
    moveLoginHistory(common.get(), loginInfo.get());
    moveCookies(common.get(), loginInfo.get());
    checkCommonDbVersion(common.get());
    // Locked only for the assignment, so the slow opening and moving never hold up userDB().
    std::lock_guard lock(mutex_);
    commonDB_ = std::move(common);
    loginInfoDB_ = std::move(loginInfo);
  });
}

std::shared_ptr<KeyValueStore> QKLStorageManager::open(const std::string& name) const {
  if (environment_.openStore) return environment_.openStore(environment_.libraryFolder, name);
  return KeyValueStore::openAt(environment_.libraryFolder, name);
}

// Earlier releases kept the login history in the common store, which a version reset empties.
void QKLStorageManager::moveLoginHistory(KeyValueStore* common, KeyValueStore* loginInfo) {
  if (!common) return;
  const std::optional<qkl::ArchiveValue> history = common->getValue(kLoginHistorysKey);
  // A value that is not a list stays where it is. An empty list, or one whose first item is not a
  // user record, is removed below without being copied.
  if (!history || history->kind() != qkl::ArchiveValue::Kind::kList) return;
  if (!history->items().empty() && isUserInfo(history->items().front())) {
    // The history leaves the common store only once it is safe in the login-info store.
    if (!loginInfo || !loginInfo->putValue(kLoginHistorysKey, *history)) return;
  }
  common->remove(kLoginHistorysKey);
}

void QKLStorageManager::moveCookies(KeyValueStore* common, KeyValueStore* loginInfo) {
  if (!common) return;
  const std::optional<qkl::ArchiveValue> cookies = common->getValue(kCookiesKey);
  if (!cookies) return;
  // Copy first, remove second: without a login-info store, or when the copy fails, the cookies are
  // not removed here.
  if (!loginInfo || !loginInfo->putValue(kCookiesKey, *cookies)) return;
  common->remove(kCookiesKey);
}

std::shared_ptr<KeyValueStore> QKLStorageManager::commonDB() const {
  openSharedStores();
  std::lock_guard lock(mutex_);
  return commonDB_;
}

std::shared_ptr<KeyValueStore> QKLStorageManager::loginInfoDB() const {
  openSharedStores();
  std::lock_guard lock(mutex_);
  return loginInfoDB_;
}

std::shared_ptr<KeyValueStore> QKLStorageManager::userDB() const {
  std::lock_guard lock(mutex_);
  return userDB_;
}

void QKLStorageManager::setCommonDB(std::shared_ptr<KeyValueStore> store) {
  openSharedStores();
  std::lock_guard lock(mutex_);
  commonDB_ = std::move(store);
}

void QKLStorageManager::setLoginInfoDB(std::shared_ptr<KeyValueStore> store) {
  openSharedStores();
  std::lock_guard lock(mutex_);
  loginInfoDB_ = std::move(store);
}

void QKLStorageManager::setUserDB(std::shared_ptr<KeyValueStore> store) {
  std::lock_guard lock(mutex_);
  userDB_ = std::move(store);
}

void QKLStorageManager::loadUserDB(const std::string& name) {
  QKL_LOG_INFO("user db setup({})", name);
  // The database can be opened again only once the object holding it has let go of it.
  if (const auto previous = userDB()) previous->close();
  setUserDB(open(name));

  const int64_t appVersion = environment_.databaseVersion();
  // A store without a stamp reads as -1. Under application version 4, a new store and one stamped
  // 3 are therefore both emptied and stamped 4. If the store could not be opened, the two steps
  // below do nothing.
  if (userDbVersion() == appVersion) return;
  if (const auto store = userDB()) store->removeAll();
  // Comes after removeAll(), which would otherwise take the new stamp away with the rest.
  setUserDbVersion(appVersion);
}

void QKLStorageManager::checkCommonDbVersion() { checkCommonDbVersion(commonDB().get()); }

void QKLStorageManager::checkCommonDbVersion(KeyValueStore* common) const {
  if (!common) return;
  const int64_t stamp = common->get<int64_t>(kCommonDatabaseVersionKey).value_or(-1);
  // Without a stamp there is nothing to compare, so the data is kept; loadUserDB() treats an
  // unstamped user store differently and empties it.
  if (stamp == -1) return;
  const int64_t appVersion = environment_.databaseVersion();
  if (stamp == appVersion) return;
  QKL_LOG_INFO("common db version {} differs from {}: emptied", stamp, appVersion);
  // The stamp goes too, so the next check finds -1 and leaves the store alone until
  // setCommonDbVersion() writes one.
  common->removeAll();
}

int64_t QKLStorageManager::userDbVersion() const {
  const auto store = userDB();
  if (!store) return -1;
  return store->get<int64_t>(kUserDatabaseVersionKey).value_or(-1);
}

int64_t QKLStorageManager::commonDbVersion() const {
  const auto store = commonDB();
  if (!store) return -1;
  return store->get<int64_t>(kCommonDatabaseVersionKey).value_or(-1);
}

void QKLStorageManager::setUserDbVersion(int64_t version) {
  if (const auto store = userDB()) store->put(kUserDatabaseVersionKey, version);
}

void QKLStorageManager::setCommonDbVersion(int64_t version) {
  if (const auto store = commonDB()) store->put(kCommonDatabaseVersionKey, version);
}

void QKLStorageManager::cleanDB() {
  // Opens the shared stores first if nothing has used them yet. The login-info store is left out,
  // so cookies and login history survive. The version stamps are emptied with the rest.
  if (const auto store = commonDB(); store && !store->isClosed()) store->removeAll();
  if (const auto store = userDB(); store && !store->isClosed()) store->removeAll();
}

bool QKLStorageManager::needShowBindingViewController() {
  const std::string current = environment_.shortVersion();
  // With nowhere to remember the version, the answer would be true on every call, so it is false
  // instead.
  if (!environment_.userDefaults) return false;
  const std::optional<std::string> shown = environment_.userDefaults->stringForKey(kShortVersionStringKey);
  // Asking uses up the answer: with "2.1" recorded and "2.2" running, this call records "2.2" and
  // returns true, and the next returns false. A caller that needs the result twice must keep it.
  if (shown && !shown->empty() && *shown == current) return false;
  environment_.userDefaults->setString(current, kShortVersionStringKey);
  environment_.userDefaults->synchronize();
  return true;
}

void QKLStorageManager::updateLastPublishHomeworkDate(std::optional<qkl::Clock::TimePoint> date) {
  if (!date) return;
  // A double keeps fractions of a second: 1500 ms after the epoch is stored as 1.5.
  const double seconds = std::chrono::duration<double>(date->time_since_epoch()).count();
  if (const auto store = userDB()) store->put(kLastPublishHomeworkDateKey, seconds);
}

double QKLStorageManager::lastPublishHomeworkTimestamp() const {
  const auto store = userDB();
  if (!store) return 0;
  return store->get<double>(kLastPublishHomeworkDateKey).value_or(0);
}

void QKLStorageManager::setUpdateStatue(const qkl::ArchiveValue& value) {
  if (const auto store = commonDB()) store->putValue(kUpdateStatueKey, value);
}

bool QKLStorageManager::isUpdateStatue() const {
  const auto store = commonDB();
  if (!store) return false;
  const std::optional<qkl::ArchiveValue> value = store->getValue(kUpdateStatueKey);
  if (!value) return false;
  // The value keeps whatever kind its writer encoded, so each scalar kind has its own test. A list
  // or another kind counts as false.
  switch (value->kind()) {
    case qkl::ArchiveValue::Kind::kBool:
      return value->asBool();
    case qkl::ArchiveValue::Kind::kInteger:
      return value->asInteger() != 0;
    case qkl::ArchiveValue::Kind::kDouble:
      return value->asDouble() != 0;
    case qkl::ArchiveValue::Kind::kString:
      return textIsTrue(value->asString());
    default:
      return false;
  }
}
