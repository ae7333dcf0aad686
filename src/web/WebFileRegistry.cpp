/*
 * Creates random names and maps them to file paths under a mutex, so that a page's address can be
 * resolved by lookup alone.
 */
#include "web/WebFileRegistry.h"

#include <cstdio>
#include <cstdlib>

#include "platform/CryptoLibrary.h"

namespace qkl {

std::string WebFileRegistry::makeName(const std::string& prefix, const std::string& suffix) {
  unsigned char bytes[16];
  if (CryptoLibrary::shared().rand_bytes(bytes, sizeof(bytes)) != 1) {
    // The name is a capability: never fall back to something guessable.
    std::abort();
  }
  // These masks set the UUID version to 4 and the variant bits to binary 10: 0xff becomes 0x4f in
  // byte 6 and 0xbf in byte 8.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  // 32 hex digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return prefix + text + suffix;
}

void WebFileRegistry::add(const std::string& name, std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  // Adding a name again replaces its path.
  files_[name] = std::move(path);
}

std::optional<std::filesystem::path> WebFileRegistry::find(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(name);
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

WebFileRegistry& WebFileRegistry::shared() {
  static WebFileRegistry registry;
  return registry;
}

}  // namespace qkl
