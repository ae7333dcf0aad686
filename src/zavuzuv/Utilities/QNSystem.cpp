/*
 * Reads machine facts from uname, with empty text when the call fails, and keeps one generated
 * device identifier in the keychain. The identifier is looked up first and only made and stored
 * when no usable one is found.
 */
#include "zavuzuv/Utilities/QNSystem.h"

#include <sys/utsname.h>

#include <mutex>

#include "foundation/Uuid.h"
#include "zavuzuv/Utilities/QNDataCoding.h"
#include "zavuzuv/Utilities/QNKeychain.h"

namespace {
constexpr const char* kUniqueUUIDKey = "quarnetSDKUniqueUUID";
}

std::string QNSystem::hardwareString() {
  utsname name{};
  return uname(&name) == 0 ? std::string(name.machine) : std::string();
}

std::string QNSystem::systemVersion() {
  utsname name{};
  return uname(&name) == 0 ? std::string(name.release) : std::string();
}

std::string QNSystem::generateUUID() { return qkl::uuidString(); }

std::string QNSystem::getUniqueUUID(QNKeychain& keychain) {
  // Two first uses at once must not make two identifiers.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  std::optional<nlohmann::json> item = keychain.dictionaryFromKeychainWithKey(kUniqueUUIDKey);
  // An item without a text member under this key is treated like a missing one and gets replaced
  // below.
  if (item && item->contains(kUniqueUUIDKey) && (*item)[kUniqueUUIDKey].is_string()) {
    return (*item)[kUniqueUUIDKey].get<std::string>();
  }
  std::string identifier = QNMD5(generateUUID());
  // The same key names both the keychain item and the member inside its dictionary, matching the
  // lookup above.
  keychain.storeToKeychainWithKey({{kUniqueUUIDKey, identifier}}, kUniqueUUIDKey);
  return identifier;
}
