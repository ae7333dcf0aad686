/*
 * Works out where the client keeps its files and prepares that folder. A path set explicitly is
 * shared state under a mutex and wins over the environment, which is consulted anew on each call
 * without one.
 */
#include "platform/DataFolder.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace qkl {
namespace {

std::mutex folderMutex;
std::filesystem::path explicitFolder;  // guarded by folderMutex

std::filesystem::path defaultFolder() {
  // A variable that is set but empty counts as unset, so the next choice applies.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "qkl";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "qkl";
  }
  return "qkl";
}

}  // namespace

std::filesystem::path dataFolder() {
  {
    std::lock_guard lock(folderMutex);
    if (!explicitFolder.empty()) return explicitFolder;
  }
  return defaultFolder();
}

void setDataFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(folderMutex);
  explicitFolder = folder;
}

std::optional<Error> createDataFolder() {
  std::error_code ec;
  // Looked up once, so both steps below act on the same folder even if setDataFolder() runs
  // meanwhile.
  const auto folder = dataFolder();
  // A folder that already exists is no error here.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return Error{"NSPOSIXErrorDomain", ec.value(), "cannot create " + folder.string() + ": " + ec.message(), {}};
  }
  // The folder holds the session cookies and the keychain file: only its owner may enter it,
  // whatever created it first and whatever the umask.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  if (ec) {
    return Error{"NSPOSIXErrorDomain", ec.value(), "cannot restrict " + folder.string() + ": " + ec.message(), {}};
  }
  return std::nullopt;
}

// "a.b" and "..." pass, while "a/b" and ".." do not.
bool isPlainFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace qkl
