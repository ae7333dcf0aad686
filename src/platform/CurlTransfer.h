#ifndef QKL_PLATFORM_CURLTRANSFER_H_
#define QKL_PLATFORM_CURLTRANSFER_H_

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "foundation/Error.h"
#include "foundation/Executor.h"
#include "platform/CurlHandlePool.h"
#include "platform/CurlLibrary.h"
#include "platform/HttpClient.h"

namespace qkl {

class CurlEngine;

// One exchange of the libcurl client: the task handed to the caller and the state of its
// transfer.
//
// Thread rule: the completion side (finish(), cancel(), finished()) is guarded by the task's own
// lock and may be used from any thread; the transfer fields belong to the engine's I/O thread
// once the task has been handed to it.
class CurlTransfer final : public HttpTask {
 public:
  using Clock = std::chrono::steady_clock;
  using Outcome = std::pair<HttpResponse, std::optional<Error>>;

  CurlTransfer(uint64_t id, HttpRequest request, std::optional<std::string> destination,
               Executor& executor, HttpCompletion completion, std::weak_ptr<CurlEngine> engine);
  ~CurlTransfer() override;

  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  uint64_t identifier() const override { return id_; }
  void cancel() override;

  bool finished() const;

  // Ends the task with what `makeOutcome` returns, unless it has already ended (then returns false
  // without calling it). `makeOutcome` runs under the task's lock, so whatever it commits (moving a
  // download into place) happens only for the outcome that is delivered.
  template <typename MakeOutcome>
  bool finish(MakeOutcome makeOutcome) {
    std::lock_guard lock(mutex_);
    if (finished_.load(std::memory_order_relaxed)) return false;
    finished_.store(true, std::memory_order_release);
    post(makeOutcome());
    return true;
  }

  // Frees the temporary file and a header list of the task's own. I/O thread (or destruction).
  // REQUIRES: `easy` was given back or freed.
  void releaseTransfer();

  // Marks the start of the transfer: the idle limit counts from here.
  void startClock(Clock::time_point now) {
    lastActivity = now;
    moved = false;
  }
  // Dates bytes that moved since the last call at `now`. The callbacks only note that bytes
  // moved; the I/O loop dates them once per pass, right after curl ran them, instead of reading
  // the clock for every header line and every piece of the body.
  void noteActivity(Clock::time_point now) {
    if (moved) lastActivity = now;
    moved = false;
  }
  // When the transfer has been idle for its whole limit, or none when it has no limit.
  std::optional<Clock::time_point> idleDeadline() const;

  // Callbacks of the easy handle; `user` is its slot, which names the task.
  static size_t onBody(char* data, size_t size, size_t count, void* user);
  static size_t onHeader(char* data, size_t size, size_t count, void* user);
  // Notes that bytes moved, in either direction. Never aborts: the I/O loop ends a transfer past
  // its idle limit, since curl does not call this while a connection stays silent.
  static int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded,
                        curl_off_t uploadTotal, curl_off_t uploaded);

  // Read-only, but for its url: the reply takes that over once the transfer ended with the
  // address it was sent to (see takeUrl()).
  HttpRequest request;
  const std::optional<std::string> downloadPath;

  // The request's address, moved out. REQUIRES: the transfer ended and no outcome that names
  // request.url is still to be made; I/O thread.
  std::string takeUrl() { return std::move(request.url); }

  // Transfer state, I/O thread only.
  const CurlLibrary* curl = nullptr;  // Set before any of the handles below.
  CURL* easy = nullptr;
  std::unique_ptr<CurlHandleSlot> slot;  // Of `easy`; its error buffer is the transfer's.
  const std::string* origin = nullptr;  // The handle pool's key for the handle's origin.
  size_t activeIndex = 0;                // Index in the engine's list of attached transfers.
  bool handleConfigured = false;  // `easy` holds every option of `origin` and may serve it again
  bool ended = false;             // the transfer is over; `easy` waits to be given back
  curl_slist* headerList = nullptr;
  bool ownsHeaderList = true;
  int fd = -1;
  bool writeFailed = false;
  size_t maxBodyBytes = 0;
  size_t bodyBytes = 0;  // Received so far, after decoding.
  bool bodyTooLarge = false;
  std::string tempPath;
  HttpResponse response;
  // The first "Location" field of the last reply, kept apart when the caller reads no headers.
  std::optional<std::string> location;
  Clock::time_point lastActivity;
  bool moved = false;  // bytes moved since lastActivity was last set
  curl_off_t lastDownloaded = 0;
  curl_off_t lastUploaded = 0;

  // Index in the engine's list of unfinished tasks; guarded by the engine's lock.
  size_t liveIndex = 0;
  bool forgotten = false;  // Given up by the I/O thread; I/O thread only.

 private:
  // REQUIRES: mutex_ is held.
  void post(Outcome outcome);

  const uint64_t id_;
  const std::weak_ptr<CurlEngine> engine_;

  mutable std::mutex mutex_;
  // Written under mutex_, read without it: once true, it stays so.
  std::atomic<bool> finished_{false};
  Executor* executor_;         // Guarded by mutex_.
  HttpCompletion completion_;  // Guarded by mutex_.
};

}  // namespace qkl

#endif  // QKL_PLATFORM_CURLTRANSFER_H_
