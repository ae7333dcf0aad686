#ifndef QKL_ZAVUZUV_UTILITIES_QNKEYCHAIN_H_
#define QKL_ZAVUZUV_UTILITIES_QNKEYCHAIN_H_

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace qkl {
class Keychain;
}

// The account library's keychain items: each item, named by its account attribute, holds one
// dictionary (archived in the CBOR byte form). An item whose dictionary is empty counts as absent
// to its readers. Failures are silent: a failed read is an absent item.
// Thread-safe.
class QNKeychain {
 public:
  // Items in `keychain`; nullptr uses the client's keychain.
  explicit QNKeychain(std::shared_ptr<qkl::Keychain> keychain = nullptr);
  ~QNKeychain();

  // Replaces the item `key` by `dictionary`. REQUIRES: dictionary is an object.
  void storeToKeychainWithKey(const nlohmann::json& dictionary, const std::string& key);
  // The item's dictionary, or none when it is missing or unreadable.
  std::optional<nlohmann::json> dictionaryFromKeychainWithKey(const std::string& key) const;
  void deleteFromKeychainWithKey(const std::string& key);

 private:
  std::shared_ptr<qkl::Keychain> keychain_;
};

#endif  // QKL_ZAVUZUV_UTILITIES_QNKEYCHAIN_H_
