#ifndef QKL_PLATFORM_CURLHANDLEPOOL_H_
#define QKL_PLATFORM_CURLHANDLEPOOL_H_

#include <curl/curl.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/CurlLibrary.h"

namespace qkl {

// Easy handles kept between exchanges, configured for the origin ("scheme://authority") they
// last served: setting a handle up anew costs more than the options of one request. Bounded per
// origin and in all; handles beyond that are freed.
//
// Not thread-safe: the HTTP client's I/O thread alone uses it.
class CurlHandlePool {
 public:
  static constexpr size_t kMaxPerOrigin = 4;
  static constexpr size_t kMaxHandles = 16;

  CurlHandlePool() = default;
  ~CurlHandlePool();

  CurlHandlePool(const CurlHandlePool&) = delete;
  CurlHandlePool& operator=(const CurlHandlePool&) = delete;

  // Names the library the handles come from. REQUIRES: called before take().
  void bind(const CurlLibrary& curl) { curl_ = &curl; }

  // "scheme://authority" of `url` (a prefix of it); the whole text when it has no "://".
  static std::string_view originOf(std::string_view url);

  struct Lease {
    CURL* easy = nullptr;     // Null when curl cannot make a handle.
    bool configured = false;  // `easy` holds every option of `origin` already.
    // The pool's own copy of the origin, valid until clear(): what give() takes back.
    const std::string* origin = nullptr;
  };

  // A handle for `origin`: a kept one, or a new one when none is kept.
  Lease take(std::string_view origin);
  // Keeps `easy`, configured for `origin`, or frees it when the pool is full. Pointers into the
  // finished exchange (its header list, error buffer and callback data) are cleared first.
  // REQUIRES: `easy` is in no multi handle; `origin` came from take().
  void give(CURL* easy, const std::string& origin);
  // Frees every kept handle.
  void clear();

 private:
  const CurlLibrary* curl_ = nullptr;
  // Every origin served so far; a client talks to a handful. Nodes stay put, so leases may point
  // at their keys.
  std::map<std::string, std::vector<CURL*>, std::less<>> idle_;
  size_t count_ = 0;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_CURLHANDLEPOOL_H_
