#ifndef QKL_PLATFORM_CURLHANDLEPOOL_H_
#define QKL_PLATFORM_CURLHANDLEPOOL_H_

#include <curl/curl.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/CurlLibrary.h"

namespace qkl {

// What a handle's callbacks and error buffer point at for the handle's whole life, so that they
// are set once: the exchange it serves now, or none while it is idle.
struct CurlHandleSlot {
  void* exchange = nullptr;
  const curl_slist* headerList = nullptr;  // The header list the handle was given last.
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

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
    // The handle's slot: a new, empty one for a new handle.
    std::unique_ptr<CurlHandleSlot> slot;
    // The pool's own copy of the origin, valid until clear(): what give() takes back.
    const std::string* origin = nullptr;
  };

  // A handle for `origin`: a kept one, or a new one when none is kept.
  Lease take(std::string_view origin);
  // Keeps `easy`, configured for `origin`, with its slot, or frees both when the pool is full.
  // REQUIRES: `easy` is in no multi handle; `origin` came from take(); nothing of the finished
  // exchange can be reached from `easy` any more (the slot names no exchange, and no header list
  // that will be freed).
  void give(CURL* easy, std::unique_ptr<CurlHandleSlot> slot, const std::string& origin);
  // Frees every kept handle.
  void clear();

 private:
  const CurlLibrary* curl_ = nullptr;
  // Every origin served so far; a client talks to a handful. Nodes stay put, so leases may point
  // at their keys.
  struct Idle {
    CURL* easy;
    std::unique_ptr<CurlHandleSlot> slot;
  };
  std::map<std::string, std::vector<Idle>, std::less<>> idle_;
  size_t count_ = 0;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_CURLHANDLEPOOL_H_
