#ifndef QKL_STORAGE_FAKEKEYVALUESTORE_H_
#define QKL_STORAGE_FAKEKEYVALUESTORE_H_

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "storage/KeyValueStore.h"

// A store in memory for tests, whose disk can be made to fail: reads, writes (deletes included)
// or both, from the next operation on until switched back. A failing read is logged and reads as
// none, a failing write is logged and changes nothing, as with a real disk fault.
// Thread-safe.
class FakeKeyValueStore final : public KeyValueStore {
 public:
  explicit FakeKeyValueStore(std::string name);
  ~FakeKeyValueStore() override;

  static std::shared_ptr<FakeKeyValueStore> create(std::string name) {
    return std::make_shared<FakeKeyValueStore>(std::move(name));
  }

  void setFailReads(bool fail) { failReads_ = fail; }
  void setFailWrites(bool fail) { failWrites_ = fail; }

  // Writes attempted so far, failed ones included.
  int writeAttempts() const { return writeAttempts_; }

 protected:
  Failure read(const std::string& key, std::optional<std::string>& bytes) const override;
  Failure write(const std::string& key, const std::string& bytes) override;
  Failure erase(const std::string& key) override;
  Failure keys(std::vector<std::string>& keys) const override;
  void release() override {}

 private:
  std::atomic<bool> failReads_{false};
  std::atomic<bool> failWrites_{false};
  std::atomic<int> writeAttempts_{0};
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;  // guarded by mutex_
};

#endif  // QKL_STORAGE_FAKEKEYVALUESTORE_H_
