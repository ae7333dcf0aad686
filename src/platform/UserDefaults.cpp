/*
 * Keeps typed settings in memory and mirrors them to one JSON file. Each key in values_ maps to an
 * object with a "type" tag and a "value"; the constructor loads them, and each change rewrites the
 * whole file while mutex_ is held. Getters of scalars and strings convert between stored types,
 * whereas those of lists, data and dictionaries go through valueOf() and need the matching tag.
 * dirty_ stays set when a write fails, so the next change or synchronize() tries again.
 */
#include "platform/UserDefaults.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/Crypto.h"
#include "platform/DataFolder.h"

namespace qkl {
namespace {

using nlohmann::json;

// Written by writeLocked(). A file with another number is ignored as a whole, and the next
// successful write replaces it.
constexpr int kFormat = 1;

// A leading number of a text, as the platform reads "12abc" (12) or "  -3.5" (-3.5).
double leadingNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }
// Text without a leading number gives 0, and one out of range gives the nearest limit.
int64_t leadingInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  removeStaleTemporaryFiles(file_);
  const auto bytes = readFile(file_);
  // Nothing to read, as on a first start, leaves the settings empty without the warning below.
  if (!bytes) return;
  // With exceptions off, malformed text gives a discarded value, which fails is_object() instead
  // of throwing.
  json root = json::parse(bytes->begin(), bytes->end(), nullptr, /*allow_exceptions=*/false);
  if (root.is_object() && root.value("format", 0) == kFormat && root.contains("values") &&
      root["values"].is_object()) {
    values_ = std::move(root["values"]);
  } else {
    QKL_LOG_WARNING("ignoring unreadable defaults file {}", file_.string());
  }
}

UserDefaults& UserDefaults::standardUserDefaults() {
  // Never deleted, so code running during static destruction can still use the settings.
  static UserDefaults* instance = new UserDefaults(dataFolder() / "defaults.json");
  return *instance;
}

// REQUIRES: mutex_ is held, also while the returned pointer is in use. An entry lacking either
// field counts as missing, so getters may index "type" and "value" unchecked.
const json* UserDefaults::find(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_object() || !it->contains("type") || !it->contains("value")) {
    return nullptr;
  }
  return &*it;
}

// Takes mutex_ itself and returns a copy, which the caller can read after the lock is released.
std::optional<json> UserDefaults::valueOf(const std::string& key, const char* type) const {
  std::lock_guard lock(mutex_);
  const json* entry = find(key);
  if (!entry || (*entry)["type"] != type) return std::nullopt;
  return (*entry)["value"];
}

bool UserDefaults::hasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return find(key) != nullptr;
}

bool UserDefaults::boolForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const json* entry = find(key);
  if (!entry) return false;
  const json& v = (*entry)["value"];
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) {
    const std::string text = v.get<std::string>();
    size_t i = text.find_first_not_of(" \t\n");
    if (i == std::string::npos) return false;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    // The first non-blank character decides for words, so "Yes" and "true" are true and "no" is
    // false; otherwise a leading number counts, making "12abc" true and "0" false.
    return c == 'y' || c == 't' || leadingInteger(text) != 0;
  }
  return false;
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const json* entry = find(key);
  if (!entry) return 0;
  const json& v = (*entry)["value"];
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_integer()) return v.get<int64_t>();
  // Drops the fraction: 2.9 gives 2 and -2.9 gives -2.
  if (v.is_number()) return static_cast<int64_t>(v.get<double>());
  if (v.is_string()) return leadingInteger(v.get<std::string>());
  return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const json* entry = find(key);
  if (!entry) return 0;
  const json& v = (*entry)["value"];
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return leadingNumber(v.get<std::string>());
  return 0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const json* entry = find(key);
  if (!entry) return std::nullopt;
  const json& v = (*entry)["value"];
  // The tag matters because data is also held as a JSON string; without the check its base64 text
  // would be returned.
  if ((*entry)["type"] == "string" && v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
  if (v.is_number()) return v.dump();
  return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(const std::string& key) const {
  auto v = valueOf(key, "strings");
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<std::string> list;
  for (const auto& item : *v) {
    // One element of another type voids the whole list rather than shortening it.
    if (!item.is_string()) return std::nullopt;
    list.push_back(item.get<std::string>());
  }
  return list;
}

std::optional<Bytes> UserDefaults::dataForKey(const std::string& key) const {
  auto v = valueOf(key, "data");
  if (!v || !v->is_string()) return std::nullopt;
  return base64Decode(v->get<std::string>());
}

std::optional<std::map<std::string, std::string>> UserDefaults::dictionaryForKey(
    const std::string& key) const {
  auto v = valueOf(key, "dictionary");
  if (!v || !v->is_object()) return std::nullopt;
  std::map<std::string, std::string> map;
  for (const auto& [k, item] : v->items()) {
    if (!item.is_string()) return std::nullopt;
    map.emplace(k, item.get<std::string>());
  }
  return map;
}

void UserDefaults::setBool(bool value, const std::string& key) { store(key, "bool", value); }
void UserDefaults::setInteger(int64_t value, const std::string& key) { store(key, "integer", value); }
void UserDefaults::setDouble(double value, const std::string& key) { store(key, "double", value); }
void UserDefaults::setString(const std::string& value, const std::string& key) {
  store(key, "string", value);
}
void UserDefaults::setStringArray(const std::vector<std::string>& value, const std::string& key) {
  store(key, "strings", value);
}
void UserDefaults::setData(ByteView value, const std::string& key) {
  // JSON has no binary type, so the bytes are kept as base64, which dataForKey() decodes.
  store(key, "data", base64Encode(value));
}
void UserDefaults::setDictionary(const std::map<std::string, std::string>& value,
                                 const std::string& key) {
  store(key, "dictionary", value);
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  // An absent key changes nothing, so the file is not written.
  if (values_.erase(key) == 0) return;
  dirty_ = true;
  writeLocked();
}

void UserDefaults::store(const std::string& key, const char* type, json value) {
  std::lock_guard lock(mutex_);
  // Tag and value are replaced together, so a key may change its type.
  values_[key] = json{{"type", type}, {"value", std::move(value)}};
  dirty_ = true;
  // A failure is only logged here; synchronize() is the call that returns it.
  writeLocked();
}

std::optional<Error> UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  // Does work only after a failed write, as each change is otherwise saved at once.
  return writeLocked();
}

std::optional<Error> UserDefaults::writeLocked() {
  if (!dirty_) return std::nullopt;
  std::error_code ec;
  // `ec` keeps this from throwing; if the folder is still missing, the write below fails and its
  // error is returned.
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  // dump() would throw on invalid UTF-8. With `replace` it writes U+FFFD instead, so such a string
  // reads back altered after a restart.
  const std::string text = json{{"format", kFormat}, {"values", values_}}.dump(1, ' ', false, json::error_handler_t::replace);
  auto error = writeFileAtomically(file_, byteView(text), 0600);
  if (error) {
    QKL_LOG_ERROR("cannot write defaults: {}", error->reason);
  } else {
    dirty_ = false;
  }
  return error;
}

}  // namespace qkl
