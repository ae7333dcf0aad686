#ifndef QKL_PLATFORM_CURLLIBRARY_H_
#define QKL_PLATFORM_CURLLIBRARY_H_

#include <curl/curl.h>

#include <string>

namespace qkl {

// libcurl, opened when the first exchange needs it rather than with the program: the library and
// the two dozen it brings along would otherwise all be mapped and relocated before the first
// window can paint. The entry points the HTTP client calls, bound once.
//
// Instances live until the process ends (the library is never closed). Thread-safe.
struct CurlLibrary {
  // The name the library is opened by unless told otherwise.
  static constexpr const char* kDefaultName = "libcurl.so.4";

  // The library named `name` (a file name searched as the dynamic loader does, or a path), with
  // curl's global state set up; the same instance for the same name. Null when it cannot be
  // opened, lacks an entry point or fails to start, with the reason in `*error`.
  static const CurlLibrary* open(const std::string& name, std::string* error = nullptr);
  // open(kDefaultName).
  static const CurlLibrary* shared(std::string* error = nullptr);

  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_wakeup) multi_wakeup;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_free) free;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_CURLLIBRARY_H_
