/*
 * Opens leveldb databases and serves the KeyValueStore primitives from them. openAt() checks the
 * name, makes the parent folder and opens the database, then hands it to a LevelDbKeyValueStore
 * that owns it until release(). Each fallible primitive turns a leveldb status into the base's
 * Failure, where empty means success; the base does the logging.
 */
#include "storage/LevelDbKeyValueStore.h"

#include <leveldb/db.h>
#include <leveldb/options.h>

#include <system_error>

#include "foundation/Log.h"
#include "platform/DataFolder.h"

std::shared_ptr<KeyValueStore> KeyValueStore::openInLibrary(const std::string& name) {
  return openAt(qkl::dataFolder(), name);
}

std::shared_ptr<KeyValueStore> KeyValueStore::openAt(const std::filesystem::path& parent, const std::string& name) {
  // Tested before any path is built: joining an absolute name such as "/x" with the / operator
  // below would discard parent altogether.
  if (!qkl::isPlainFolderName(name)) {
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
  // A store opened again goes on in the files it was closed with, instead of writing and syncing
  // a new log and manifest on every open; the program's start waits on those syncs otherwise.
  options.reuse_logs = true;

  leveldb::DB* db = nullptr;
  const leveldb::Status status = leveldb::DB::Open(options, (parent / name).string(), &db);
  if (!status.ok()) {
    QKL_LOG_ERROR("cannot open store {}: {}", name, status.ToString());
    return nullptr;
  }
  return std::shared_ptr<KeyValueStore>(new LevelDbKeyValueStore(name, std::unique_ptr<leveldb::DB>(db)));
}

LevelDbKeyValueStore::LevelDbKeyValueStore(std::string name, std::unique_ptr<leveldb::DB> db)
    : KeyValueStore(std::move(name)), db_(std::move(db)) {}

// The base destructor runs after db_ is gone, so the closing, observers included, has to happen
// here.
LevelDbKeyValueStore::~LevelDbKeyValueStore() { close(); }

KeyValueStore::Failure LevelDbKeyValueStore::read(const std::string& key, std::optional<std::string>& bytes) const {
  std::string value;
  const leveldb::Status status = db_->Get(leveldb::ReadOptions(), key, &value);
  // Not found is success with bytes left empty, so that an absent key is not logged as an error.
  if (status.IsNotFound()) return std::nullopt;
  if (!status.ok()) return status.ToString();
  bytes = std::move(value);
  return std::nullopt;
}

KeyValueStore::Failure LevelDbKeyValueStore::write(const std::string& key, const std::string& bytes) {
  const leveldb::Status status = db_->Put(leveldb::WriteOptions(), key, bytes);
  return status.ok() ? Failure() : Failure(status.ToString());
}

KeyValueStore::Failure LevelDbKeyValueStore::erase(const std::string& key) {
  const leveldb::Status status = db_->Delete(leveldb::WriteOptions(), key);
  return status.ok() ? Failure() : Failure(status.ToString());
}

KeyValueStore::Failure LevelDbKeyValueStore::keys(std::vector<std::string>& keys) const {
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(leveldb::ReadOptions()));
  // Valid() turns false at the end and also on an error, so only status() afterwards tells a full
  // walk from a broken one.
  for (it->SeekToFirst(); it->Valid(); it->Next()) keys.push_back(it->key().ToString());
  return it->status().ok() ? Failure() : Failure(it->status().ToString());
}

// Deleting the database also frees leveldb's lock on the folder, so it can be opened again.
void LevelDbKeyValueStore::release() { db_.reset(); }
