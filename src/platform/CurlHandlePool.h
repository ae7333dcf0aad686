#ifndef QKL_PLATFORM_CURLHANDLEPOOL_H_
#define QKL_PLATFORM_CURLHANDLEPOOL_H_

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <unordered_map>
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

  // "scheme://authority" of `url`; the whole text when it has no "://".
  static std::string originOf(const std::string& url);

  // A handle for `origin`, and whether it is already configured for it. A new handle when none
  // is kept; null when curl cannot make one.
  std::pair<CURL*, bool> take(const std::string& origin);
  // Keeps `easy`, configured for `origin`, or frees it when the pool is full. Pointers into the
  // finished exchange (its header list, error buffer and callback data) are cleared first.
  // REQUIRES: `easy` is in no multi handle.
  void give(CURL* easy, const std::string& origin);
  // Frees every kept handle.
  void clear();

 private:
  const CurlLibrary* curl_ = nullptr;
  std::unordered_map<std::string, std::vector<CURL*>> idle_;
  size_t count_ = 0;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_CURLHANDLEPOOL_H_
