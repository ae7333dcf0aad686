#ifndef QKL_STORAGE_KEYVALUESTORE_H_
#define QKL_STORAGE_KEYVALUESTORE_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "foundation/KeyedArchive.h"
#include "storage/StoreStatus.h"

// One store of the client, holding whole values as keyed archives: every put archives the value
// whole, every get decodes it whole. Callers keep working copies in memory and store whole lists
// or maps at once. The stores of the client are leveldb databases (LevelDbKeyValueStore, made by
// openAt()); tests use FakeKeyValueStore, whose reads and writes can be made to fail.
//
// Failures never reach the caller as errors: a read that fails or does not decode is none, a
// failed write or delete is logged and changes nothing. A closed store reads as empty and drops
// writes. A caller that must tell an absent key from an unreadable one reads with a StoreStatus.
//
// Thread-safe: close() waits for operations in progress. Implementations see their primitives
// called under a shared lock and release() under an exclusive one, never after release().
class KeyValueStore {
 public:
  // The store `name` inside the client's Library folder (the data folder); see openAt().
  static std::shared_ptr<KeyValueStore> openInLibrary(const std::string& name);

  // The leveldb database folder `name` directly inside `parent`, created when missing (with
  // `parent`). Returns nullptr when the folder cannot be made, leveldb refuses to open the
  // database (another store object holds it open), or `name` is not a plain folder name (empty,
  // ".", "..", or containing '/'): store names never lead outside the Library folder.
  static std::shared_ptr<KeyValueStore> openAt(const std::filesystem::path& parent, const std::string& name);

  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;
  // REQUIRES: the implementation's destructor called close().
  virtual ~KeyValueStore();

  const std::string& name() const { return name_; }

  // The decoded value under `key`. None when the key is absent (not an error), the store is
  // closed, the read fails (logged), the bytes do not decode, or a null was stored.
  std::optional<qkl::ArchiveValue> getValue(const std::string& key) const;

  // The value under `key` as a T: none as for getValue(), and when the stored value is not a T.
  // Decoded straight from the bytes, without a value tree.
  template <class T>
  std::optional<T> get(const std::string& key) const {
    std::optional<std::string> bytes = getData(key);
    if (!bytes) return std::nullopt;
    qkl::ArchiveReader reader(*bytes);
    if (reader.readFrame() && reader.takeNull() && reader.atEnd()) return std::nullopt;  // a stored null
    std::optional<T> value = qkl::unarchive<T>(*bytes);
    if (!value) warnIfUndecodable(key, *bytes);
    return value;
  }

  // Reads the value under `key` into *value. OK with the value; NotFound when the key is absent or
  // a null was stored (not an error); IOError when the store is closed or the read fails;
  // Corruption when the bytes do not decode. *value is untouched unless OK. Failures are logged.
  // REQUIRES: value != nullptr.
  StoreStatus getValue(const std::string& key, qkl::ArchiveValue* value) const;

  // getValue() as a T: Corruption also when the stored value is not a T.
  template <class T>
  StoreStatus get(const std::string& key, T* value) const {
    qkl::ArchiveValue archived;
    StoreStatus status = getValue(key, &archived);
    if (!status.ok()) return status;
    std::optional<T> decoded = qkl::archiveDecode<T>(archived);
    if (!decoded) return StoreStatus::Corruption("\"" + key + "\" holds another kind of value");
    *value = std::move(*decoded);
    return status;
  }

  // Writes `value` under `key` in one unsynced write. Returns false (and logs) when the store is
  // closed or the write fails; the key then keeps its previous value.
  bool putValue(const std::string& key, const qkl::ArchiveValue& value);

  // Archived straight into bytes, without a value tree.
  template <class T>
  bool put(const std::string& key, const T& value) {
    return putData(key, qkl::archivedDataOf(value));
  }

  // Deletes `key`; it is not an error if the key is absent. A failure is logged.
  void remove(const std::string& key);

  // Deletes every key, walking them in order.
  void removeAll();

  // Releases the store; a second close does nothing. Close observers run first, on the closing
  // thread, while the store is still open.
  void close();

  // Runs `observer` once, at the start of the next close() (the destructor closes too), so that an
  // owner of in-memory state kept in this store (the task queue) can write its last state before
  // the store goes. REQUIRES: the observer does not call close().
  void addCloseObserver(std::function<void()> observer);
  bool isClosed() const;

  // The raw archive bytes under `key` (none when absent, closed or unreadable). For tools and
  // benchmarks.
  std::optional<std::string> getData(const std::string& key) const;

 private:
  StoreStatus getBytes(const std::string& key, std::string* bytes) const;

 protected:
  // The outcome of one primitive: empty when it worked, else what went wrong (for the log).
  using Failure = std::optional<std::string>;

  explicit KeyValueStore(std::string name);

  // The primitives of an open store.
  virtual Failure read(const std::string& key, std::optional<std::string>& bytes) const = 0;
  virtual Failure write(const std::string& key, const std::string& bytes) = 0;
  virtual Failure erase(const std::string& key) = 0;
  virtual Failure keys(std::vector<std::string>& keys) const = 0;
  // Lets the underlying store go.
  virtual void release() = 0;

 private:
  bool putData(const std::string& key, const std::string& bytes);
  // Logs that the value under `key` does not decode at all (a value of another type is no fault).
  void warnIfUndecodable(const std::string& key, const std::string& bytes) const;

  // Constant after construction.
  const std::string name_;

  std::mutex closeMutex_;  // held for the whole of close()
  std::mutex observersMutex_;
  std::vector<std::function<void()>> closeObservers_;  // guarded by observersMutex_

  // Operations hold it shared, close() exclusively.
  mutable std::shared_mutex mutex_;
  bool open_ = true;  // guarded by mutex_
};

#endif  // QKL_STORAGE_KEYVALUESTORE_H_
