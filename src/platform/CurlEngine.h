#ifndef QKL_PLATFORM_CURLENGINE_H_
#define QKL_PLATFORM_CURLENGINE_H_

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/CurlHandlePool.h"
#include "platform/CurlHttpClient.h"
#include "platform/CurlIoQueue.h"
#include "platform/CurlLibrary.h"
#include "platform/CurlProxySettings.h"
#include "platform/CurlTransfer.h"

namespace qkl {

// The libcurl client's machinery: one multi handle and the I/O thread that drives it. Shared with
// the tasks (weakly) so that a task cancelled after the client is gone does not reach a dead
// engine. Nothing of libcurl is touched before the first request or I/O task: that starts the
// thread, which opens the library and makes the multi handle.
//
// A transfer's time-out is an idle limit: it ends with kURLErrorTimedOut once no byte has moved,
// in either direction, for that long (connecting included); a slow reply that keeps arriving is
// never cut. The I/O thread wakes at the latest when the nearest idle limit runs out.
//
// Thread-safe; the members marked "I/O thread only" are touched by that thread alone.
class CurlEngine : public std::enable_shared_from_this<CurlEngine> {
 public:
  explicit CurlEngine(CurlHttpClient::Options options);
  ~CurlEngine();

  CurlEngine(const CurlEngine&) = delete;
  CurlEngine& operator=(const CurlEngine&) = delete;

  // REQUIRES for submit() and posts to ioQueue(): the engine is owned by a shared_ptr.
  std::shared_ptr<HttpTask> submit(HttpRequest request, std::optional<std::string> destination,
                                   Executor& executor, HttpCompletion completion);
  void cancelAll();
  // Stops the I/O thread; unfinished tasks end cancelled and what was posted to the I/O queue
  // runs. Joins the thread unless called on it. Idempotent.
  void shutdown();
  // Has the I/O thread take ended tasks out of the multi handle.
  void requestSweep();
  Executor* ioQueue() { return &io_; }

 private:
  using Clock = CurlTransfer::Clock;

  // Wakes the I/O thread, starting it first when it has not run yet.
  void wake();
  // REQUIRES: mutex_ is held.
  void startThreadLocked();
  void run();
  // Opens libcurl and makes the multi handle; null (the reason in unavailable_) when it cannot.
  CURLM* openMulti();
  // Runs the I/O queue and fails every request until shutdown, when libcurl is not to be had.
  void serveUnavailable();
  void failUnavailable(const std::shared_ptr<CurlTransfer>& task);
  void attach(const std::shared_ptr<CurlTransfer>& task);
  // The proxy to set on a handle configured for `origin` (empty: none), or null to leave the
  // environment to curl.
  const std::string* proxyFor(const std::string& origin) const;
  void transferDone(CURL* easy, CURLcode result);
  // Ends the transfers whose idle limit ran out by `now`; returns the nearest idle deadline of
  // those still running.
  std::optional<Clock::time_point> expireIdle(Clock::time_point now);
  void sweepFinished();
  void detach(const std::shared_ptr<CurlTransfer>& task);
  // Drops `task` from live_ at the next flushForgottenLocked(); more calls are harmless. I/O
  // thread only. REQUIRES: `task` is in live_.
  void forget(CurlTransfer* task);
  // REQUIRES: mutex_ is held; I/O thread.
  void flushForgottenLocked();
  // REQUIRES: mutex_ is held.
  void addLiveLocked(std::shared_ptr<CurlTransfer> task);
  // Moves the requests the I/O thread sent itself to the end of `added`. I/O thread only.
  void takeLocalIncoming(std::vector<std::shared_ptr<CurlTransfer>>& added);

  const CurlHttpClient::Options options_;
  // Set by the I/O thread once, before it publishes multi_; read by others after they saw
  // multi_ set.
  const CurlLibrary* curl_ = nullptr;
  std::atomic<CURLM*> multi_{nullptr};

  std::atomic<uint64_t> nextId_{1};
  std::atomic<bool> sweepNeeded_{false};
  CurlIoQueue io_;

  std::mutex mutex_;
  std::vector<std::shared_ptr<CurlTransfer>> incoming_;  // Guarded by mutex_.
  // Every task not yet given up by the I/O thread; each knows its index. Guarded by mutex_.
  std::vector<std::shared_ptr<CurlTransfer>> live_;
  // Written under mutex_; the I/O thread reads them without it to skip the lock on passes that
  // bring nothing new. The wakeup that follows each write makes up for a read that came first.
  std::atomic<bool> hasIncoming_{false};
  std::atomic<bool> stopping_{false};
  bool woken_ = false;               // Guarded by mutex_; the wakeup while multi_ is not set.
  std::condition_variable wakeup_;   // Signals woken_.
  std::thread thread_;               // Guarded by mutex_.

  // I/O thread only (and destruction, after the thread ended).
  // Attached to the multi handle; each knows its index.
  std::vector<std::shared_ptr<CurlTransfer>> active_;
  // Given up by the I/O thread, still in live_ until the thread next holds mutex_.
  std::vector<CurlTransfer*> forgotten_;
  // Sent from the I/O thread itself; already in live_.
  std::vector<std::shared_ptr<CurlTransfer>> localIncoming_;
  // Finished in this pass, still in the multi handle until the pass ends.
  std::vector<std::shared_ptr<CurlTransfer>> ended_;
  CurlHandlePool handles_;
  CurlProxySettings proxies_;  // Read when the thread starts.
  // Header lists of requests that bring no header of their own.
  curl_slist* getDefaults_ = nullptr;
  curl_slist* bodyDefaults_ = nullptr;
  std::string unavailable_;  // Why libcurl cannot be used; empty while it can.
};

}  // namespace qkl

#endif  // QKL_PLATFORM_CURLENGINE_H_
