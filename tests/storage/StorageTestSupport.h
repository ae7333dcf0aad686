#ifndef QKL_TESTS_STORAGE_STORAGETESTSUPPORT_H_
#define QKL_TESTS_STORAGE_STORAGETESTSUPPORT_H_

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/UserDefaults.h"
#include "storage/QKLStorageManager.h"

namespace qkltest {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("qkl-storage-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One phone: a Library folder, user defaults and the application's versions, from which storage
// managers are made as the app makes one per launch.
class Phone {
 public:
  Phone() : defaults_(std::make_unique<qkl::UserDefaults>(folder_.path() / "defaults.json")) {}

  int64_t databaseVersion = 3;
  std::string shortVersion = "5.2.0";

  std::unique_ptr<QKLStorageManager> launch() {
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_.path();
    environment.databaseVersion = [this] { return databaseVersion; };
    environment.shortVersion = [this] { return shortVersion; };
    environment.userDefaults = defaults_.get();
    return std::make_unique<QKLStorageManager>(environment);
  }

  const std::filesystem::path& library() const { return folder_.path(); }
  qkl::UserDefaults& defaults() { return *defaults_; }

 private:
  TempFolder folder_;
  std::unique_ptr<qkl::UserDefaults> defaults_;
};

}  // namespace qkltest

#endif  // QKL_TESTS_STORAGE_STORAGETESTSUPPORT_H_
