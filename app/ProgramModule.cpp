#include "app/ProgramModule.h"

#include <QCoreApplication>
#include <system_error>

#include "foundation/Log.h"

namespace qkl {

ProgramModule::ProgramModule(std::filesystem::path path, std::string entryName)
    : path_(std::move(path)), entryName_(std::move(entryName)) {}

std::filesystem::path ProgramModule::locate(const std::string& fileName) {
  const std::string folder = QCoreApplication::applicationDirPath().toStdString();
  const std::filesystem::path beside = std::filesystem::path(folder) / fileName;
  std::error_code ignored;
#if defined(QKL_MODULE_BUILD_DIR) && defined(QKL_BUILD_DIR)
  // Only a program inside the build tree looks there: an installed copy never loads code from
  // wherever it happened to be built.
  const std::string tree = std::string(QKL_BUILD_DIR) + "/";
  if (!std::filesystem::exists(beside, ignored) && folder.compare(0, tree.size(), tree) == 0) {
    std::filesystem::path built = std::filesystem::path(QKL_MODULE_BUILD_DIR) / fileName;
    if (std::filesystem::exists(built, ignored)) return built;
  }
#endif
  return beside;
}

void* ProgramModule::entry(std::string* error) {
  if (entry_) return entry_;
  auto fail = [&](std::string reason) -> void* {
    QKL_LOG_ERROR("module {} not loaded: {}", path_.string(), reason);
    if (error) *error = std::move(reason);
    return nullptr;
  };
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path_, ignored)) return fail("the file " + path_.string() + " is missing");
  if (!library_) {
    library_ = std::make_unique<QLibrary>(QString::fromStdString(path_.string()));
    // Every symbol now: a module that does not fit the program fails here, not in mid-page.
    library_->setLoadHints(QLibrary::ResolveAllSymbolsHint);
  }
  if (!library_->load()) return fail(library_->errorString().toStdString());
  QFunctionPointer function = library_->resolve(entryName_.c_str());
  if (!function) return fail(path_.string() + " is not this program's module: it has no " + entryName_);
  entry_ = reinterpret_cast<void*>(function);
  return entry_;
}

}  // namespace qkl
