/*
 * Stores bytes under a pair of service and account, either in a JSON file or in memory only. The
 * file variant loads once, at construction, and answers reads from its map. A change is made on a
 * copy and written out, and the copy becomes the held map only if the write succeeded. In both
 * variants a mutex covers reads and changes, and stringForItem builds on whichever dataForItem
 * applies.
 */
#include "platform/Keychain.h"

#include <nlohmann/json.hpp>

#include <system_error>

#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/Crypto.h"
#include "platform/DataFolder.h"

namespace qkl {
namespace {

using nlohmann::json;

constexpr int kFormat = 1;
constexpr mode_t kOwnerOnly = 0600;

}  // namespace

std::optional<std::string> Keychain::stringForItem(const std::string& service,
                                                   const std::string& account) const {
  auto data = dataForItem(service, account);
  if (!data) return std::nullopt;
  return toString(*data);
}

Keychain& Keychain::shared() {
  // Created on the first call and never deleted, so it stays usable while other static objects are
  // destroyed at exit.
  static FileKeychain* instance = new FileKeychain(dataFolder() / "keychain.json");
  return *instance;
}

FileKeychain::FileKeychain(std::filesystem::path file) : file_(std::move(file)) {
  removeStaleTemporaryFiles(file_);
  const auto bytes = readFile(file_);
  if (!bytes) return;
  const json root = json::parse(bytes->begin(), bytes->end(), nullptr, false);
  // A missing format counts as 0 and is refused like a wrong one; the keychain then starts empty.
  if (!root.is_object() || root.value("format", 0) != kFormat || !root.contains("items") ||
      !root["items"].is_array()) {
    QKL_LOG_WARNING("ignoring unreadable keychain file {}", file_.string());
    return;
  }
  for (const auto& item : root["items"]) {
    if (!item.is_object() || !item.contains("service") || !item.contains("account") ||
        !item.contains("data") || !item["service"].is_string() || !item["account"].is_string() ||
        !item["data"].is_string()) {
      continue;
    }
    // An item that does not decode is left out and the rest still load; if a pair occurs twice,
    // the later one wins.
    if (auto data = base64Decode(item["data"].get<std::string>())) {
      items_[{item["service"].get<std::string>(), item["account"].get<std::string>()}] = std::move(*data);
    }
  }
}

std::optional<Bytes> FileKeychain::dataForItem(const std::string& service,
                                               const std::string& account) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find({service, account});
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

std::optional<Error> FileKeychain::setData(ByteView data, const std::string& service,
                                           const std::string& account) {
  std::lock_guard lock(mutex_);
  // Working on a copy means a failed write leaves the map as it was, so reads do not return a
  // value the caller was told could not be stored.
  Items next = items_;
  next[{service, account}] = Bytes(data.begin(), data.end());
  if (auto error = write(next)) return error;
  items_ = std::move(next);
  return std::nullopt;
}

std::optional<Error> FileKeychain::removeItem(const std::string& service, const std::string& account) {
  std::lock_guard lock(mutex_);
  // Removing what is not there succeeds without touching the file.
  if (!items_.contains({service, account})) return std::nullopt;
  Items next = items_;
  next.erase({service, account});
  if (auto error = write(next)) return error;
  items_ = std::move(next);
  return std::nullopt;
}

// Called with mutex_ held by setData and removeItem, and takes the new map as an argument because
// items_ still holds the old one. The data goes through base64 since JSON text cannot carry
// arbitrary bytes.
std::optional<Error> FileKeychain::write(const Items& items) const {
  json list = json::array();
  for (const auto& [name, data] : items) {
    list.push_back({{"service", name.first}, {"account", name.second}, {"data", base64Encode(data)}});
  }
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  // With the replace handler, invalid UTF-8 in a name is written as a replacement character
  // instead of making dump throw.
  const std::string text =
      json{{"format", kFormat}, {"items", list}}.dump(1, ' ', false, json::error_handler_t::replace);
  auto error = writeFileAtomically(file_, byteView(text), kOwnerOnly);
  if (error) QKL_LOG_ERROR("cannot write keychain: {}", error->reason);
  return error;
}

std::optional<Bytes> MemoryKeychain::dataForItem(const std::string& service,
                                                 const std::string& account) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find({service, account});
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

std::optional<Error> MemoryKeychain::setData(ByteView data, const std::string& service,
                                             const std::string& account) {
  std::lock_guard lock(mutex_);
  // While an error is set, a change returns it and leaves the map alone; reads still work.
  if (writeError_) return writeError_;
  items_[{service, account}] = Bytes(data.begin(), data.end());
  return std::nullopt;
}

std::optional<Error> MemoryKeychain::removeItem(const std::string& service, const std::string& account) {
  std::lock_guard lock(mutex_);
  // Tested before the lookup, so even removing an absent item fails while an error is set, unlike
  // in FileKeychain.
  if (writeError_) return writeError_;
  items_.erase({service, account});
  return std::nullopt;
}

// The error stays in force for later changes until it is replaced; passing nullopt lets them
// succeed again.
void MemoryKeychain::setWriteError(std::optional<Error> error) {
  std::lock_guard lock(mutex_);
  writeError_ = std::move(error);
}

}  // namespace qkl
