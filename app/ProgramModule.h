#ifndef QKL_APP_PROGRAMMODULE_H_
#define QKL_APP_PROGRAMMODULE_H_

#include <QLibrary>
#include <filesystem>
#include <memory>
#include <string>

namespace qkl {

// A part of the program kept in a shared library of its own (the web engine's screens, the
// media player) and loaded on first need, so that a start never loads what it does not show.
// The library stays loaded for the rest of the process once it has loaded.
// Main thread only.
class ProgramModule {
 public:
  // `path`: the module's file.
  ProgramModule(std::filesystem::path path, std::string entryName);
  ProgramModule(const ProgramModule&) = delete;
  ProgramModule& operator=(const ProgramModule&) = delete;

  // Where the module named `fileName` is: the program's folder when it is there, else, for a
  // program inside the build tree (tests, the tour), the folder the build puts modules in.
  // REQUIRES: a QCoreApplication exists.
  static std::filesystem::path locate(const std::string& fileName);

  const std::filesystem::path& path() const { return path_; }

  // The address of the module's entry function, loading the module on the first call. nullptr,
  // with `*error` (when given) saying why, when the file is missing, cannot be loaded (not a
  // library, a symbol the program lacks) or has no such entry. A failed load is tried again on
  // the next call.
  void* entry(std::string* error = nullptr);

 private:
  const std::filesystem::path path_;
  const std::string entryName_;
  std::unique_ptr<QLibrary> library_;
  void* entry_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_APP_PROGRAMMODULE_H_
