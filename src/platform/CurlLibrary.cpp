/*
 * Loads libcurl at run time and hands out a table of its functions. A lookup by name goes through
 * a process-wide map under a lock; a name not seen before is opened, bound and initialized, and
 * the outcome is stored, good or bad. The default library has a shortcut that does this lookup
 * once and keeps the pointer.
 */
#include "platform/CurlLibrary.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/DynamicLibrary.h"

namespace qkl {
namespace {

// Outcome of one attempt to open a library: a null `library` means it failed, with the reason in
// `error`.
struct Opened {
  std::unique_ptr<CurlLibrary> library;
  std::string error;
};

Opened openLibrary(const std::string& name) {
  Opened opened;
  std::string& error = opened.error;
  const DynamicLibrary handle = DynamicLibrary::open(name, &error);
  if (!handle.loaded()) return opened;
  auto library = std::make_unique<CurlLibrary>();
  // Kept out of the table, since it is needed only here.
  decltype(&curl_global_init) globalInit = nullptr;
  // A library missing any of them is refused whole, so no call can land on a null pointer.
  bool bound = handle.bind("curl_global_init", globalInit, &error) &&
               handle.bind("curl_easy_init", library->easy_init, &error) &&
               handle.bind("curl_easy_cleanup", library->easy_cleanup, &error) &&
               handle.bind("curl_easy_setopt", library->easy_setopt, &error) &&
               handle.bind("curl_easy_getinfo", library->easy_getinfo, &error) &&
               handle.bind("curl_easy_strerror", library->easy_strerror, &error) &&
               handle.bind("curl_multi_init", library->multi_init, &error) &&
               handle.bind("curl_multi_cleanup", library->multi_cleanup, &error) &&
               handle.bind("curl_multi_add_handle", library->multi_add_handle, &error) &&
               handle.bind("curl_multi_remove_handle", library->multi_remove_handle, &error) &&
               handle.bind("curl_multi_perform", library->multi_perform, &error) &&
               handle.bind("curl_multi_poll", library->multi_poll, &error) &&
               handle.bind("curl_multi_wakeup", library->multi_wakeup, &error) &&
               handle.bind("curl_multi_info_read", library->multi_info_read, &error) &&
               handle.bind("curl_slist_append", library->slist_append, &error) &&
               handle.bind("curl_slist_free_all", library->slist_free_all, &error) &&
               handle.bind("curl_url", library->url, &error) &&
               handle.bind("curl_url_cleanup", library->url_cleanup, &error) &&
               handle.bind("curl_url_set", library->url_set, &error) &&
               handle.bind("curl_url_get", library->url_get, &error) &&
               handle.bind("curl_free", library->free, &error);
  // The && chain stops at the first symbol that fails to bind, so no later one is tried, and the
  // half-filled table is freed on return.
  if (!bound) return opened;
  // Safe to call from any thread with the versions that have curl_multi_poll; called once per
  // library all the same.
  if (CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    error = std::string("libcurl did not start: ") + library->easy_strerror(code);
    return opened;
  }
  opened.library = std::move(library);
  return opened;
}

}  // namespace

const CurlLibrary* CurlLibrary::open(const std::string& name, std::string* error) {
  static std::mutex mutex;
  static auto* libraries = new std::map<std::string, Opened>();  // Lives as long as the process.
  std::lock_guard lock(mutex);
  auto found = libraries->find(name);
  // Opening under the lock keeps two threads from initializing the same library twice. A failure
  // is stored as well, so a later request for that name gets the same error without another
  // attempt.
  if (found == libraries->end()) found = libraries->emplace(name, openLibrary(name)).first;
  if (error != nullptr && !found->second.library) *error = found->second.error;
  return found->second.library.get();
}

const CurlLibrary* CurlLibrary::shared(std::string* error) {
  // Looked up once; later calls read a pointer, with no lock.
  static std::string failure;
  // `failure` must be declared first, as this initializer writes it. A static local is initialized
  // once even when threads race, so afterwards both are only read.
  static const CurlLibrary* const library = open(kDefaultName, &failure);
  if (library == nullptr && error != nullptr) *error = failure;
  return library;
}

}  // namespace qkl
