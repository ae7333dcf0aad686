#ifndef QKL_TESTS_CORE_CORETESTING_H_
#define QKL_TESTS_CORE_CORETESTING_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/ClientCore.h"
#include "platform/UserDefaults.h"

namespace qkl::test {

// Points `environment`'s stores into "<folder>/Library" (database version 1, version "1.0") and
// its defaults at `defaults`, as a test's client core keeps everything in its own folder.
inline void useTestFolder(ClientCore::Environment& environment, const std::filesystem::path& folder,
                          const std::shared_ptr<UserDefaults>& defaults) {
  environment.storage.libraryFolder = folder / "Library";
  environment.storage.databaseVersion = [] { return int64_t{1}; };
  environment.storage.shortVersion = [] { return std::string("1.0"); };
  environment.storage.userDefaults = defaults.get();
  environment.userDefaults = defaults;
}

}  // namespace qkl::test

#endif  // QKL_TESTS_CORE_CORETESTING_H_
