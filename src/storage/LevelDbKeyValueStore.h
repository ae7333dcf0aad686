#ifndef QKL_STORAGE_LEVELDBKEYVALUESTORE_H_
#define QKL_STORAGE_LEVELDBKEYVALUESTORE_H_

#include <memory>
#include <string>

#include "storage/KeyValueStore.h"

namespace leveldb {
class DB;
}

// A store of the client as a leveldb database, opened by KeyValueStore::openAt() with: create if
// missing, Snappy compression, no filter policy, no block cache of its own (reads fill leveldb's
// shared one) and unsynced writes; the rest keeps leveldb's defaults. A crash loses at most the
// writes not yet in the operating system's hands.
// Thread-safe: leveldb serialises reads and writes.
class LevelDbKeyValueStore final : public KeyValueStore {
 public:
  LevelDbKeyValueStore(std::string name, std::unique_ptr<leveldb::DB> db);
  // Closes the database.
  ~LevelDbKeyValueStore() override;

 protected:
  Failure read(const std::string& key, std::optional<std::string>& bytes) const override;
  Failure write(const std::string& key, const std::string& bytes) override;
  Failure erase(const std::string& key) override;
  Failure keys(std::vector<std::string>& keys) const override;
  void release() override;

 private:
  std::unique_ptr<leveldb::DB> db_;  // nullptr once released
};

#endif  // QKL_STORAGE_LEVELDBKEYVALUESTORE_H_
