#ifndef QKL_PLATFORM_BUNDLE_H_
#define QKL_PLATFORM_BUNDLE_H_

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Error.h"

// The application bundle: its resource folder and the information dictionary read from its
// property list "Info.plist" (XML or binary). Property-list values become a JSON tree:
// dictionaries -> objects, arrays -> arrays, strings -> strings, integers -> integers, reals ->
// doubles, Booleans -> Booleans, data -> binary, dates -> seconds since 1970 (a double).
// A Bundle is an immutable value; mainBundle()/setMainBundle() are thread-safe.

namespace qkl {

class Bundle {
 public:
  // An empty bundle: no folder, an empty dictionary.
  Bundle() = default;

  // A bundle over a given dictionary (tests, tools).
  explicit Bundle(nlohmann::json infoDictionary, std::filesystem::path resourcePath = {});

  // Reads the property list at `infoPlist`; its folder becomes the resource path. Returns none
  // (and sets `*error` when given) when the file is missing, is not a property list, or its
  // root is not a dictionary.
  static std::optional<Bundle> load(const std::filesystem::path& infoPlist, Error* error = nullptr);

  // The same from the bytes of a property list; `resourcePath` becomes the resource path.
  // Values nested deeper than 64 levels read as null.
  static std::optional<Bundle> loadData(std::string_view bytes, std::filesystem::path resourcePath,
                                        Error* error = nullptr);

  // The client's bundle. Unless setMainBundle() was called, it is read on first use from
  // "Info.plist" in the folder named by the environment variable QKL_RESOURCE_DIR, else in the
  // resource folder the build configured; a bundle that cannot be read is logged and empty.
  static std::shared_ptr<const Bundle> mainBundle();

  // Replaces the main bundle (the app's resource option, tests).
  static void setMainBundle(Bundle bundle);

  // Forgets the main bundle so that the next mainBundle() reads it again.
  static void resetMainBundle();

  // The resource folder configured at build time.
  static std::filesystem::path defaultResourcePath();

  const nlohmann::json& infoDictionary() const { return info_; }

  // The value under `key` of the information dictionary, or nullptr when absent.
  const nlohmann::json* objectForInfoDictionaryKey(const std::string& key) const;

  const std::filesystem::path& resourcePath() const { return resourcePath_; }

 private:
  nlohmann::json info_ = nlohmann::json::object();
  std::filesystem::path resourcePath_;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_BUNDLE_H_
