#ifndef QKL_PLATFORM_KEYCHAIN_H_
#define QKL_PLATFORM_KEYCHAIN_H_

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "foundation/Bytes.h"
#include "foundation/Error.h"

// Secret items of the client (account ids, refresh tokens, the device identifier), each named
// by a service and an account. Implementations are thread-safe.

namespace qkl {

class Keychain {
 public:
  virtual ~Keychain() = default;

  // The item's bytes, or none when there is no such item.
  virtual std::optional<Bytes> dataForItem(const std::string& service, const std::string& account) const = 0;

  // Adds the item or replaces its bytes. Returns none on success, else the error, in which
  // case the keychain is unchanged.
  virtual std::optional<Error> setData(ByteView data, const std::string& service,
                                       const std::string& account) = 0;

  // Deletes the item. It is not an error if there is no such item.
  virtual std::optional<Error> removeItem(const std::string& service, const std::string& account) = 0;

  std::optional<std::string> stringForItem(const std::string& service, const std::string& account) const;
  std::optional<Error> setString(const std::string& value, const std::string& service,
                                 const std::string& account) {
    return setData(byteView(value), service, account);
  }

  // The client's keychain: a FileKeychain in the data folder (bound on first use).
  static Keychain& shared();
};

// Items in one file that only its owner may read (mode 0600), rewritten atomically on each
// change, read once when the object is made.
class FileKeychain final : public Keychain {
 public:
  explicit FileKeychain(std::filesystem::path file);

  std::optional<Bytes> dataForItem(const std::string& service, const std::string& account) const override;
  std::optional<Error> setData(ByteView data, const std::string& service,
                               const std::string& account) override;
  std::optional<Error> removeItem(const std::string& service, const std::string& account) override;

 private:
  using Items = std::map<std::pair<std::string, std::string>, Bytes>;
  std::optional<Error> write(const Items& items) const;  // REQUIRES: mutex_ held

  // Constant after construction.
  const std::filesystem::path file_;

  // State below is protected by mutex_.
  mutable std::mutex mutex_;
  Items items_;
};

// Items in memory, for tests; writes can be made to fail.
class MemoryKeychain final : public Keychain {
 public:
  std::optional<Bytes> dataForItem(const std::string& service, const std::string& account) const override;
  std::optional<Error> setData(ByteView data, const std::string& service,
                               const std::string& account) override;
  std::optional<Error> removeItem(const std::string& service, const std::string& account) override;

  // While set, setData and removeItem fail with this error and change nothing.
  void setWriteError(std::optional<Error> error);

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Bytes> items_;  // guarded by mutex_
  std::optional<Error> writeError_;                             // guarded by mutex_
};

}  // namespace qkl

#endif  // QKL_PLATFORM_KEYCHAIN_H_
