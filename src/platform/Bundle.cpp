#include "platform/Bundle.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <mutex>

#include "foundation/Log.h"
#include "platform/AtomicFile.h"

#ifndef QKL_RESOURCE_DIR
#define QKL_RESOURCE_DIR "resources"
#endif

namespace qkl {
namespace {

using nlohmann::json;

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr double kPlistDateEpoch = 978307200.0;
constexpr size_t kMaxPlistSize = 16u << 20;
constexpr int kMaxDepth = 64;

struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};

json toJson(plist_t node, int depth) {
  if (depth > kMaxDepth) return nullptr;
  switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
      json object = json::object();
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        if (!value) {
          free(key);
          break;
        }
        if (key) object[key] = toJson(value, depth + 1);
        free(key);
      }
      free(it);
      return object;
    }
    case PLIST_ARRAY: {
      json array = json::array();
      const uint32_t size = plist_array_get_size(node);
      for (uint32_t i = 0; i < size; ++i) array.push_back(toJson(plist_array_get_item(node, i), depth + 1));
      return array;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return text ? json(std::string(text, length)) : json("");
    }
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return value != 0;
    }
    case PLIST_UINT: {
      // Integers are stored as 64 bits; negative ones come back in two's complement.
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return static_cast<int64_t>(value);
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return static_cast<int64_t>(value);
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return value;
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* data = plist_get_data_ptr(node, &length);
      const auto* bytes = reinterpret_cast<const uint8_t*>(data);
      return json::binary(std::vector<uint8_t>(bytes, bytes + (data ? length : 0)));
    }
    case PLIST_DATE: {
      int32_t sec = 0;
      int32_t usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return kPlistDateEpoch + sec + usec / 1e6;
    }
    default:
      return nullptr;
  }
}

std::mutex mainMutex;
std::shared_ptr<const Bundle> mainInstance;  // guarded by mainMutex

}  // namespace

Bundle::Bundle(json infoDictionary, std::filesystem::path resourcePath)
    : info_(infoDictionary.is_object() ? std::move(infoDictionary) : json::object()),
      resourcePath_(std::move(resourcePath)) {}

std::optional<Bundle> Bundle::load(const std::filesystem::path& infoPlist, Error* error) {
  const auto bytes = readFile(infoPlist, kMaxPlistSize);
  if (!bytes) {
    if (error) *error = Error{kAppErrorDomain, -1, "cannot read " + infoPlist.string(), {}};
    return std::nullopt;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  std::optional<Bundle> bundle = loadData(text, infoPlist.parent_path(), error);
  if (!bundle && error) error->reason += ": " + infoPlist.string();
  return bundle;
}

std::optional<Bundle> Bundle::loadData(std::string_view bytes, std::filesystem::path resourcePath, Error* error) {
  auto fail = [&](const std::string& reason) -> std::optional<Bundle> {
    if (error) *error = Error{kAppErrorDomain, -1, reason, {}};
    return std::nullopt;
  };
  if (bytes.empty()) return fail("empty property list");
  if (bytes.size() > kMaxPlistSize) return fail("property list too large");

  plist_t raw = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
  std::unique_ptr<void, PlistDeleter> root(raw);
  if (!root) return fail("not a property list");
  if (plist_get_node_type(root.get()) != PLIST_DICT) return fail("property list root is not a dictionary");
  return Bundle(toJson(root.get(), 0), std::move(resourcePath));
}

std::filesystem::path Bundle::defaultResourcePath() {
  if (const char* dir = std::getenv("QKL_RESOURCE_DIR"); dir && *dir) return dir;
  return QKL_RESOURCE_DIR;
}

std::shared_ptr<const Bundle> Bundle::mainBundle() {
  std::lock_guard lock(mainMutex);
  if (!mainInstance) {
    const auto path = defaultResourcePath() / "Info.plist";
    Error error;
    if (auto bundle = load(path, &error)) {
      mainInstance = std::make_shared<const Bundle>(std::move(*bundle));
    } else {
      QKL_LOG_ERROR("no application bundle: {}", error.reason);
      mainInstance = std::make_shared<const Bundle>(json::object(), defaultResourcePath());
    }
  }
  return mainInstance;
}

void Bundle::setMainBundle(Bundle bundle) {
  std::lock_guard lock(mainMutex);
  mainInstance = std::make_shared<const Bundle>(std::move(bundle));
}

void Bundle::resetMainBundle() {
  std::lock_guard lock(mainMutex);
  mainInstance.reset();
}

const json* Bundle::objectForInfoDictionaryKey(const std::string& key) const {
  auto it = info_.find(key);
  return it == info_.end() ? nullptr : &*it;
}

}  // namespace qkl
