#include "storage/KeyValueStore.h"

#include <leveldb/db.h>
#include <leveldb/options.h>

#include <mutex>
#include <system_error>
#include <vector>

#include "foundation/Log.h"
#include "platform/DataFolder.h"

namespace {

bool isPlainFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::shared_ptr<KeyValueStore> KeyValueStore::openInLibrary(const std::string& name) {
  return openAt(qkl::dataFolder(), name);
}

std::shared_ptr<KeyValueStore> KeyValueStore::openAt(const std::filesystem::path& parent, const std::string& name) {
  if (!isPlainFolderName(name)) {
    QKL_LOG_ERROR("refusing to open a store named \"{}\"", name);
    return nullptr;
  }
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) {
    QKL_LOG_ERROR("cannot create the store folder {}: {}", parent.string(), error.message());
    return nullptr;
  }

  leveldb::Options options;
  options.create_if_missing = true;
  options.error_if_exists = false;
  options.paranoid_checks = false;
  options.compression = leveldb::kSnappyCompression;
  options.filter_policy = nullptr;
  options.block_cache = nullptr;  // leveldb's shared default cache

  leveldb::DB* db = nullptr;
  const leveldb::Status status = leveldb::DB::Open(options, (parent / name).string(), &db);
  if (!status.ok()) {
    QKL_LOG_ERROR("cannot open store {}: {}", name, status.ToString());
    return nullptr;
  }
  return std::shared_ptr<KeyValueStore>(new KeyValueStore(name, std::unique_ptr<leveldb::DB>(db)));
}

KeyValueStore::KeyValueStore(std::string name, std::unique_ptr<leveldb::DB> db)
    : name_(std::move(name)), db_(std::move(db)) {}

KeyValueStore::~KeyValueStore() { close(); }

std::optional<std::string> KeyValueStore::getData(const std::string& key) const {
  std::shared_lock lock(mutex_);
  if (!db_) return std::nullopt;
  std::string bytes;
  const leveldb::Status status = db_->Get(leveldb::ReadOptions(), key, &bytes);
  if (status.IsNotFound()) return std::nullopt;
  if (!status.ok()) {
    QKL_LOG_ERROR("store {}: reading \"{}\" failed: {}", name_, key, status.ToString());
    return std::nullopt;
  }
  return bytes;
}

std::optional<qkl::ArchiveValue> KeyValueStore::getValue(const std::string& key) const {
  std::optional<std::string> bytes = getData(key);
  if (!bytes) return std::nullopt;
  std::optional<qkl::ArchiveValue> value = qkl::unarchiveValue(*bytes);
  if (!value) {
    QKL_LOG_WARNING("store {}: the value of \"{}\" does not decode", name_, key);
    return std::nullopt;
  }
  if (value->isNull()) return std::nullopt;
  return value;
}

void KeyValueStore::warnIfUndecodable(const std::string& key, const std::string& bytes) const {
  if (!qkl::unarchiveValue(bytes)) QKL_LOG_WARNING("store {}: the value of \"{}\" does not decode", name_, key);
}

bool KeyValueStore::putValue(const std::string& key, const qkl::ArchiveValue& value) {
  return putData(key, qkl::archivedData(value));
}

bool KeyValueStore::putData(const std::string& key, const std::string& bytes) {
  std::shared_lock lock(mutex_);
  if (!db_) {
    QKL_LOG_WARNING("store {} is closed: \"{}\" not written", name_, key);
    return false;
  }
  const leveldb::Status status = db_->Put(leveldb::WriteOptions(), key, bytes);
  if (!status.ok()) {
    QKL_LOG_ERROR("store {}: writing \"{}\" failed: {}", name_, key, status.ToString());
    return false;
  }
  return true;
}

void KeyValueStore::remove(const std::string& key) {
  std::shared_lock lock(mutex_);
  if (!db_) return;
  const leveldb::Status status = db_->Delete(leveldb::WriteOptions(), key);
  if (!status.ok()) QKL_LOG_ERROR("store {}: deleting \"{}\" failed: {}", name_, key, status.ToString());
}

void KeyValueStore::removeAll() {
  std::shared_lock lock(mutex_);
  if (!db_) return;
  // The keys are collected first so that no iterator pins the old version while deleting.
  std::vector<std::string> keys;
  {
    std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(leveldb::ReadOptions()));
    for (it->SeekToFirst(); it->Valid(); it->Next()) keys.push_back(it->key().ToString());
    if (!it->status().ok()) QKL_LOG_ERROR("store {}: walking the keys failed: {}", name_, it->status().ToString());
  }
  for (const std::string& key : keys) {
    const leveldb::Status status = db_->Delete(leveldb::WriteOptions(), key);
    if (!status.ok()) QKL_LOG_ERROR("store {}: deleting \"{}\" failed: {}", name_, key, status.ToString());
  }
}

void KeyValueStore::close() {
  // One close at a time, so a second caller cannot release the database while the first one's
  // observers are still writing their last state.
  std::lock_guard closing(closeMutex_);
  std::vector<std::function<void()>> observers;
  {
    std::lock_guard lock(observersMutex_);
    observers.swap(closeObservers_);
  }
  if (!isClosed()) {
    for (auto& observer : observers) observer();
  }
  std::unique_lock lock(mutex_);
  db_.reset();
}

void KeyValueStore::addCloseObserver(std::function<void()> observer) {
  std::lock_guard lock(observersMutex_);
  closeObservers_.push_back(std::move(observer));
}

bool KeyValueStore::isClosed() const {
  std::shared_lock lock(mutex_);
  return db_ == nullptr;
}
