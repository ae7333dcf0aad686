#ifndef QKL_WEB_WEBFILEREGISTRY_H_
#define QKL_WEB_WEBFILEREGISTRY_H_

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qkl {

// The files that the client itself made for web pages (picked and cropped images), each known
// to pages only by an opaque name: the app-scheme address "qkl://<name>". The app scheme serves
// a file only through this table, so an address can never name a path of its own choosing.
// Thread-safe.
class WebFileRegistry {
 public:
  // A new opaque name of the form "<prefix><lower-case UUID><suffix>".
  static std::string makeName(const std::string& prefix, const std::string& suffix);

  // Files `path` under `name` (a name made by makeName()).
  void add(const std::string& name, std::filesystem::path path);
  // The file filed under `name`, or none. Names are compared exactly.
  std::optional<std::filesystem::path> find(const std::string& name) const;

  // The registry of the running client.
  static WebFileRegistry& shared();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::filesystem::path> files_;
};

}  // namespace qkl

#endif  // QKL_WEB_WEBFILEREGISTRY_H_
