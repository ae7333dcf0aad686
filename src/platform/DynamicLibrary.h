#ifndef QKL_PLATFORM_DYNAMICLIBRARY_H_
#define QKL_PLATFORM_DYNAMICLIBRARY_H_

#include <dlfcn.h>

#include <string>

namespace qkl {

// A shared library opened at run time, for the dependencies the program opens when it first
// needs them instead of at start. Never closed. Thread-safe.
class DynamicLibrary {
 public:
  // Opens `name` (a file name the dynamic loader searches for, or a path), binding all of it now
  // and keeping its symbols to itself; an empty library with the loader's reason in `*error` when
  // it cannot be opened.
  static DynamicLibrary open(const std::string& name, std::string* error) {
    DynamicLibrary library;
    library.handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.handle_ == nullptr) {
      const char* reason = ::dlerror();
      *error = reason != nullptr ? reason : "cannot open " + name;
    }
    return library;
  }

  bool loaded() const { return handle_ != nullptr; }

  // Points `slot` at the entry point `symbol`; false, with the reason in `*error`, when the
  // library lacks it. REQUIRES: loaded().
  template <typename Function>
  bool bind(const char* symbol, Function& slot, std::string* error) const {
    slot = reinterpret_cast<Function>(::dlsym(handle_, symbol));
    if (slot == nullptr) *error = std::string("the library has no ") + symbol;
    return slot != nullptr;
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_DYNAMICLIBRARY_H_
