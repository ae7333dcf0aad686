/*
 * Stores JSON dictionaries as CBOR bytes in a keychain, one item per key, and decodes them on
 * reading. Each operation picks the injected keychain or, without one, the shared keychain at the
 * time of the call.
 */
#include "zavuzuv/Utilities/QNKeychain.h"

#include "platform/Keychain.h"

namespace {
// Items of the account library carry no service name, only their account name.
constexpr const char* kNoService = "";
}  // namespace

QNKeychain::QNKeychain(std::shared_ptr<qkl::Keychain> keychain) : keychain_(std::move(keychain)) {}

QNKeychain::~QNKeychain() = default;

void QNKeychain::storeToKeychainWithKey(const nlohmann::json& dictionary, const std::string& key) {
  qkl::Keychain& keychain = keychain_ ? *keychain_ : qkl::Keychain::shared();
  std::vector<uint8_t> archive = nlohmann::json::to_cbor(dictionary);
  // A failed store leaves no item rather than a stale one.
  if (keychain.setData(archive, kNoService, key)) keychain.removeItem(kNoService, key);
}

std::optional<nlohmann::json> QNKeychain::dictionaryFromKeychainWithKey(const std::string& key) const {
  const qkl::Keychain& keychain = keychain_ ? *keychain_ : qkl::Keychain::shared();
  std::optional<qkl::Bytes> archive = keychain.dataForItem(kNoService, key);
  if (!archive) return std::nullopt;
  // Strict parsing rejects bytes left over after the value, and with exceptions off malformed data
  // comes back as a discarded value, which the next test turns into none. Well-formed CBOR of
  // another kind, such as an array, is refused there too.
  nlohmann::json dictionary = nlohmann::json::from_cbor(*archive, true, false);
  if (dictionary.is_discarded() || !dictionary.is_object()) return std::nullopt;
  return dictionary;
}

void QNKeychain::deleteFromKeychainWithKey(const std::string& key) {
  qkl::Keychain& keychain = keychain_ ? *keychain_ : qkl::Keychain::shared();
  keychain.removeItem(kNoService, key);
}
