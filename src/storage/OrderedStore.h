#ifndef QKL_STORAGE_ORDEREDSTORE_H_
#define QKL_STORAGE_ORDEREDSTORE_H_

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A store of raw byte values under byte keys kept in key order, for data that is read a range
// at a time (a conversation's messages before a cursor: one seek, then a short walk). The chat
// keeps its messages here; everything else of the client stays in KeyValueStore.
//
// Failures are logged and read as absent; a failed write returns false and changes nothing.
// Thread-safe: leveldb serialises its own work; the in-memory form takes a lock.
class OrderedStore {
 public:
  using Entry = std::pair<std::string, std::string>;

  // A leveldb database folder `name` directly inside `parent` (created when missing); nullptr when
  // it cannot be opened or `name` is not a plain folder name.
  static std::shared_ptr<OrderedStore> openAt(const std::filesystem::path& parent, const std::string& name);
  // A store in memory only (tests, and a client without a data folder).
  static std::shared_ptr<OrderedStore> inMemory();

  virtual ~OrderedStore() = default;

  virtual std::optional<std::string> get(const std::string& key) const = 0;
  // Puts every pair and removes every key of `removals` in one atomic write.
  virtual bool write(const std::vector<Entry>& puts, const std::vector<std::string>& removals = {}) = 0;
  bool put(const std::string& key, const std::string& value) { return write({{key, value}}); }
  bool remove(const std::string& key) { return write({}, {key}); }

  // Up to `limit` entries whose keys start with `prefix` and sort before `before` (all of them
  // when `before` is empty), nearest first: the walk goes backwards from one seek.
  virtual std::vector<Entry> scanBackward(const std::string& prefix, const std::string& before, size_t limit) const = 0;
  // Up to `limit` entries whose keys start with `prefix` and sort at or after `from`, in order.
  virtual std::vector<Entry> scanForward(const std::string& prefix, const std::string& from, size_t limit) const = 0;
};

#endif  // QKL_STORAGE_ORDEREDSTORE_H_
