/*
 * Implements the key-ordered byte store twice, over a leveldb database and over a std::map. The
 * factories at the end pick the form: openAt() checks the name and prepares the parent folder
 * before leveldb touches the disk, while inMemory() needs neither. Results are copied out, so
 * nothing returned points into a store. Both forms order keys as unsigned bytes, which keeps the
 * keys sharing a prefix next to each other and lets a scan stop once it leaves them.
 */
#include "storage/OrderedStore.h"

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <system_error>

#include "foundation/Log.h"
#include "platform/DataFolder.h"

namespace {

// compare() clamps the count to the text's length, so a text shorter than the prefix is simply
// unequal, and an empty prefix matches every text.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

class LevelDbOrderedStore final : public OrderedStore {
 public:
  explicit LevelDbOrderedStore(std::unique_ptr<leveldb::DB> db) : db_(std::move(db)) {}

  std::optional<std::string> get(const std::string& key) const override {
    std::string value;
    const leveldb::Status status = db_->Get(leveldb::ReadOptions(), key, &value);
    if (status.ok()) return value;
    // A missing key is an ordinary answer and stays out of the log; other failures are logged and
    // then read as absent too.
    if (!status.IsNotFound()) QKL_LOG_ERROR("ordered store read failed: {}", status.ToString());
    return std::nullopt;
  }

  bool write(const std::vector<Entry>& puts, const std::vector<std::string>& removals) override {
    leveldb::WriteBatch batch;
    for (const auto& [key, value] : puts) batch.Put(key, value);
    // leveldb applies a batch in the order it was filled, so a key in both lists ends up removed.
    for (const auto& key : removals) batch.Delete(key);
    const leveldb::Status status = db_->Write(leveldb::WriteOptions(), &batch);
    if (!status.ok()) QKL_LOG_ERROR("ordered store write failed: {}", status.ToString());
    return status.ok();
  }

  std::vector<Entry> scanBackward(const std::string& prefix, const std::string& before, size_t limit) const override {
    std::vector<Entry> entries;
    // The iterator sees the database as it was when the iterator was made, so writes during the
    // walk do not show up.
    std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(leveldb::ReadOptions()));
    // The first key past the prefix: the prefix with its last byte raised, or the end.
    if (!before.empty()) {
      // Stops at the first key at or after `before`; the Prev() below then moves to the nearest
      // key strictly before it. With keys a1, a3, a5 and `before` a3, the walk starts at a1.
      it->Seek(before);
    } else {
      std::string end = prefix;
      while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xff) end.pop_back();
      if (end.empty()) {
        it->SeekToLast();
      } else {
        // Prefix "ab" gives the bound "ac". A trailing 0xff cannot be raised and was dropped
        // above, so 'a' followed by 0xff gives "b".
        end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
        it->Seek(end);
      }
    }
    if (it->Valid()) {
      it->Prev();
    } else {
      // No key sorts at or after the bound, so the last key of the database is the nearest one
      // before it.
      it->SeekToLast();
    }
    for (; it->Valid() && entries.size() < limit; it->Prev()) {
      std::string key = it->key().ToString();
      if (!startsWith(key, prefix)) break;
      entries.emplace_back(std::move(key), it->value().ToString());
    }
    return entries;
  }

  std::vector<Entry> scanForward(const std::string& prefix, const std::string& from, size_t limit) const override {
    std::vector<Entry> entries;
    std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(leveldb::ReadOptions()));
    // A `from` that sorts before the prefix is raised to it. Otherwise the seek could land on a
    // key ahead of the range, and the loop would end at once with nothing.
    for (it->Seek(from.empty() || from < prefix ? prefix : from); it->Valid() && entries.size() < limit; it->Next()) {
      std::string key = it->key().ToString();
      if (!startsWith(key, prefix)) break;
      entries.emplace_back(std::move(key), it->value().ToString());
    }
    return entries;
  }

 private:
  std::unique_ptr<leveldb::DB> db_;
};

class MemoryOrderedStore final : public OrderedStore {
 public:
  std::optional<std::string> get(const std::string& key) const override {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
  }

  bool write(const std::vector<Entry>& puts, const std::vector<std::string>& removals) override {
    std::lock_guard lock(mutex_);
    // Puts before removals, as in the leveldb batch, so a key in both lists is removed here too.
    // The lock makes both loops one step for readers.
    for (const auto& [key, value] : puts) entries_[key] = value;
    for (const auto& key : removals) entries_.erase(key);
    return true;
  }

  std::vector<Entry> scanBackward(const std::string& prefix, const std::string& before, size_t limit) const override {
    std::lock_guard lock(mutex_);
    std::vector<Entry> entries;
    // The loop steps back before it reads, so the key found here is itself left out and end() is
    // never read.
    auto it = before.empty() ? entries_.end() : entries_.lower_bound(before);
    while (it != entries_.begin() && entries.size() < limit) {
      --it;
      if (it->first.compare(0, prefix.size(), prefix) > 0) continue;  // past the prefix's range
      if (!startsWith(it->first, prefix)) break;
      entries.push_back(*it);
    }
    return entries;
  }

  std::vector<Entry> scanForward(const std::string& prefix, const std::string& from, size_t limit) const override {
    std::lock_guard lock(mutex_);
    std::vector<Entry> entries;
    for (auto it = entries_.lower_bound(from.empty() || from < prefix ? prefix : from);
         it != entries_.end() && entries.size() < limit && startsWith(it->first, prefix); ++it) {
      entries.push_back(*it);
    }
    return entries;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> entries_;
};

}  // namespace

std::shared_ptr<OrderedStore> OrderedStore::openAt(const std::filesystem::path& parent, const std::string& name) {
  // Checked before any folder is made, so a refused name changes nothing on the disk.
  if (!qkl::isPlainFolderName(name)) {
    QKL_LOG_ERROR("refusing to open an ordered store named \"{}\"", name);
    return nullptr;
  }
  std::error_code error;
  // leveldb makes its own folder but not missing ones above it. A parent that already exists is no
  // error.
  std::filesystem::create_directories(parent, error);
  if (error) {
    QKL_LOG_ERROR("cannot create the store folder: {}", error.message());
    return nullptr;
  }
  leveldb::Options options;
  options.create_if_missing = true;
  // Lets leveldb go on appending to the log it finds instead of first rewriting it as a table,
  // which shortens opening.
  options.reuse_logs = true;
  leveldb::DB* db = nullptr;
  // leveldb locks the folder, so opening fails while another handle to the same database is alive.
  // On success the raw pointer belongs to this function until the unique_ptr below takes it.
  const leveldb::Status status = leveldb::DB::Open(options, (parent / name).string(), &db);
  if (!status.ok()) {
    QKL_LOG_ERROR("cannot open ordered store {}: {}", name, status.ToString());
    return nullptr;
  }
  return std::make_shared<LevelDbOrderedStore>(std::unique_ptr<leveldb::DB>(db));
}

std::shared_ptr<OrderedStore> OrderedStore::inMemory() { return std::make_shared<MemoryOrderedStore>(); }
