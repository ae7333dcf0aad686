#include "platform/CurlEngine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/CurlErrors.h"

namespace qkl {
namespace {

constexpr long kMaxRedirects = 5;
// The longest wait of the I/O thread; it wakes sooner for new work, socket activity, curl's own
// timers and idle limits.
constexpr auto kLongestWait = std::chrono::milliseconds(1000);
// Tasks the I/O thread gave up stay in the list of unfinished ones until it next takes the lock
// anyway (for a new request) or this many wait; cancelAll() finds them ended and passes them by.
constexpr size_t kMaxForgotten = 16;

bool hasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

curl_slist* appendAll(const CurlLibrary& curl, std::initializer_list<const char*> lines) {
  curl_slist* list = nullptr;
  for (const char* line : lines) {
    curl_slist* grown = curl.slist_append(list, line);
    if (grown == nullptr) {
      curl.slist_free_all(list);
      return nullptr;
    }
    list = grown;
  }
  return list;
}

}  // namespace

CurlEngine::CurlEngine(CurlHttpClient::Options options)
    : options_(std::move(options)), io_([this] { wake(); }) {}

CurlEngine::~CurlEngine() {
  shutdown();
  // Idle handles go before the multi handle whose connections they may still name.
  handles_.clear();
  if (CURLM* multi = multi_.load()) curl_->multi_cleanup(multi);
  if (curl_ != nullptr) {
    curl_->slist_free_all(getDefaults_);
    curl_->slist_free_all(bodyDefaults_);
  }
}

void CurlEngine::wake() {
  if (CURLM* multi = multi_.load(std::memory_order_acquire)) {
    // The I/O thread looks for new requests, sweeps and stops after every pass, before it waits:
    // a wakeup of its own would only make that wait return at once, for three more system calls.
    if (io_.isCurrent()) return;
    curl_->multi_wakeup(multi);
    return;
  }
  std::lock_guard lock(mutex_);
  woken_ = true;
  startThreadLocked();
  wakeup_.notify_one();
}

void CurlEngine::startThreadLocked() {
  if (thread_.joinable() || stopping_.load(std::memory_order_relaxed)) return;
  // The thread keeps the engine alive: the last reference may go inside a task it runs.
  std::shared_ptr<CurlEngine> self = weak_from_this().lock();
  if (!self) return;  // Being destroyed.
  thread_ = std::thread([self = std::move(self)] {
    self->io_.adoptCallingThread();
    self->run();
  });
}

std::shared_ptr<HttpTask> CurlEngine::submit(HttpRequest request,
                                             std::optional<std::string> destination,
                                             Executor& executor, HttpCompletion completion) {
  auto task = std::make_shared<CurlTransfer>(nextId_.fetch_add(1), std::move(request),
                                             std::move(destination), executor,
                                             std::move(completion), weak_from_this());
  // Sent from the I/O thread (by a completion on its queue), the request needs no wakeup and no
  // second lock to be picked up.
  const bool fromIoThread = io_.isCurrent();
  bool accepted = false;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_.load(std::memory_order_relaxed)) {
      addLiveLocked(task);
      if (fromIoThread) {
        flushForgottenLocked();
      } else {
        incoming_.push_back(task);
        hasIncoming_.store(true, std::memory_order_release);
      }
      accepted = true;
    }
  }
  if (!accepted) {
    task->cancel();
  } else if (fromIoThread) {
    localIncoming_.push_back(task);
  } else {
    wake();
  }
  return task;
}

void CurlEngine::cancelAll() {
  std::vector<std::shared_ptr<CurlTransfer>> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks = live_;
  }
  for (const auto& task : tasks) task->cancel();
}

void CurlEngine::shutdown() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true, std::memory_order_release);
    thread = std::move(thread_);
  }
  wake();
  if (!thread.joinable()) {
    // No thread ever ran: nothing was posted to the queue, which now refuses whatever comes.
    io_.close();
    return;
  }
  if (std::this_thread::get_id() == thread.get_id()) {
    thread.detach();  // ends by itself once the task that got here returns
  } else {
    thread.join();
  }
}

void CurlEngine::requestSweep() {
  sweepNeeded_.store(true);
  wake();
}

CURLM* CurlEngine::openMulti() {
  std::string reason;
  curl_ = options_.library.empty() ? CurlLibrary::shared(&reason)
                                   : CurlLibrary::open(options_.library, &reason);
  if (curl_ == nullptr) {
    unavailable_ = "libcurl cannot be loaded: " + reason;
    return nullptr;
  }
  handles_.bind(*curl_);
  proxies_ = CurlProxySettings::fromEnvironment();
  getDefaults_ = appendAll(*curl_, {"Expect:"});
  bodyDefaults_ = appendAll(*curl_, {"Expect:", "Content-Type: application/octet-stream"});
  CURLM* multi = curl_->multi_init();
  if (multi == nullptr) unavailable_ = "curl_multi_init";
  return multi;
}

void CurlEngine::run() {
  CURLM* const multi = openMulti();
  if (multi == nullptr) {
    serveUnavailable();
    return;
  }
  // From here on a wakeup goes through curl; one that came before left woken_, which nothing
  // reads again, and the work it announced is picked up below before the first wait.
  multi_.store(multi, std::memory_order_release);
  // Requests are taken in this vector, whose storage then goes back to incoming_.
  std::vector<std::shared_ptr<CurlTransfer>> added;
  for (;;) {
    bool stop = false;
    if (hasIncoming_.load(std::memory_order_acquire) || stopping_.load(std::memory_order_acquire)) {
      std::lock_guard lock(mutex_);
      added.swap(incoming_);
      hasIncoming_.store(false, std::memory_order_relaxed);
      stop = stopping_.load(std::memory_order_relaxed);
      flushForgottenLocked();
    }
    takeLocalIncoming(added);
    if (stop) {
      for (const auto& task : added) {
        task->cancel();
        forget(task.get());
      }
      break;
    }
    for (const auto& task : added) {
      if (task->finished()) {
        forget(task.get());
      } else {
        attach(task);
      }
    }
    added.clear();
    if (sweepNeeded_.exchange(false)) sweepFinished();

    int running = 0;
    curl_->multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_->multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE) transferDone(message->easy_handle, message->data.result);
    }
    const Clock::time_point now = Clock::now();
    const std::optional<Clock::time_point> nearest = expireIdle(now);
    io_.runPending();
    // Ended transfers give their handles back only now: completions that run on the I/O queue
    // come first, and a request they send still finds its handle idle when it is attached.
    for (const auto& task : ended_) detach(task);
    ended_.clear();
    // Work that came meanwhile from this thread left no wakeup behind.
    if (sweepNeeded_.load() || io_.hasPending() || !localIncoming_.empty()) continue;
    if (forgotten_.size() >= kMaxForgotten) {
      std::lock_guard lock(mutex_);
      flushForgottenLocked();
    }
    if (hasIncoming_.load(std::memory_order_acquire) || stopping_.load(std::memory_order_acquire)) {
      continue;
    }
    auto wait = kLongestWait;
    if (nearest) {
      // Rounded up, so the thread does not wake just before the limit and spin until it.
      auto untilNearest = std::chrono::ceil<std::chrono::milliseconds>(*nearest - now);
      wait = std::clamp(untilNearest, std::chrono::milliseconds(1), kLongestWait);
    }
    // Returns early on a wakeup, on socket activity or when one of curl's timers is due.
    curl_->multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }

  std::vector<std::shared_ptr<CurlTransfer>> remaining = active_;
  for (const auto& task : remaining) {
    task->cancel();
    detach(task);
  }
  {
    std::lock_guard lock(mutex_);
    flushForgottenLocked();
  }
  io_.close();
}

void CurlEngine::serveUnavailable() {
  for (;;) {
    std::vector<std::shared_ptr<CurlTransfer>> added;
    bool stop = false;
    {
      std::unique_lock lock(mutex_);
      // Tasks this thread posted itself left no wakeup behind.
      wakeup_.wait(lock, [this] {
        return woken_ || stopping_ || !incoming_.empty() || !localIncoming_.empty() || io_.hasPending();
      });
      woken_ = false;
      added.swap(incoming_);
      hasIncoming_.store(false, std::memory_order_relaxed);
      stop = stopping_.load(std::memory_order_relaxed);
      flushForgottenLocked();
    }
    takeLocalIncoming(added);
    for (const auto& task : added) {
      if (stop) {
        task->cancel();
        forget(task.get());
      } else {
        failUnavailable(task);
      }
    }
    io_.runPending();
    if (stop) break;
  }
  {
    std::lock_guard lock(mutex_);
    flushForgottenLocked();
  }
  io_.close();
}

void CurlEngine::failUnavailable(const std::shared_ptr<CurlTransfer>& task) {
  const std::string& url = task->request.url;
  task->finish([&] {
    return CurlTransfer::Outcome{HttpResponse{0, {}, {}, url, {}},
                                 urlError(kURLErrorUnknown, "The request could not be started.", url,
                                          unavailable_)};
  });
  forget(task.get());
}

void CurlEngine::attach(const std::shared_ptr<CurlTransfer>& task) {
  const HttpRequest& request = task->request;
  auto fail = [&](const char* reason, const std::string& detail) {
    task->finish([&] {
      return CurlTransfer::Outcome{HttpResponse{0, {}, {}, request.url, hostOfUrl(request.url)},
                                   urlError(kURLErrorUnknown, reason, request.url, detail)};
    });
    detach(task);
  };

  task->curl = curl_;
  CurlHandlePool::Lease lease = handles_.take(CurlHandlePool::originOf(request.url));
  task->easy = lease.easy;
  task->slot = std::move(lease.slot);
  task->origin = lease.origin;
  const bool configured = lease.configured;
  if (task->easy == nullptr) return fail("The request could not be started.", "curl_easy_init");

  if (task->downloadPath) {
    std::string pattern = *task->downloadPath + ".partXXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fail("The file could not be created.", std::strerror(errno));
    task->fd = fd;
    task->tempPath = pattern;
  }

  const bool hasBody = request.method != HttpMethod::kGet;
  if (request.headers.empty()) {
    task->headerList = hasBody ? bodyDefaults_ : getDefaults_;
    task->ownsHeaderList = false;
    if (task->headerList == nullptr) return fail("The request could not be started.", "curl_slist_append");
  }
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || hasLineBreak(name) || hasLineBreak(value) ||
        name.find(':') != std::string::npos) {
      return fail("The request has an invalid header field.", name);
    }
    // "Name;" is how curl sends a field with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* grown = curl_->slist_append(task->headerList, line.c_str());
    if (grown == nullptr) return fail("The request could not be started.", "curl_slist_append");
    task->headerList = grown;
  }
  // Bodies go out at once instead of waiting for a "100 Continue" first. A body of no declared
  // type is sent as plain bytes: curl would call it a form, which servers parse and limit.
  std::vector<const char*> defaults;
  if (!request.headers.empty()) defaults.push_back("Expect:");
  if (!request.headers.empty() && hasBody && !findHttpHeader(request.headers, "Content-Type")) {
    defaults.push_back("Content-Type: application/octet-stream");
  }
  for (const char* line : defaults) {
    curl_slist* grown = curl_->slist_append(task->headerList, line);
    if (grown == nullptr) return fail("The request could not be started.", "curl_slist_append");
    task->headerList = grown;
  }

  CURL* easy = task->easy;
  CURLcode setupError = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    CURLcode code = curl_->easy_setopt(easy, option, value);
    if (setupError == CURLE_OK) setupError = code;
  };
  if (!configured) {
    // What every exchange of the client shares; kept while the handle serves this origin.
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (options_.followRedirects) {
      set(CURLOPT_FOLLOWLOCATION, 1L);
      set(CURLOPT_MAXREDIRS, kMaxRedirects);
    } else {
      set(CURLOPT_FOLLOWLOCATION, 0L);
    }
    // A declared length over the cap is refused before any of the body arrives; onBody() counts
    // what arrives, after decoding, for replies without one or compressed ones.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty()) {
      set(CURLOPT_CAINFO, options_.caFile.c_str());
      set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    set(CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    set(CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    set(CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    set(CURLOPT_NOPROGRESS, 0L);
    // The slot stays with the handle; it names each exchange the handle serves.
    set(CURLOPT_ERRORBUFFER, task->slot->errorBuffer);
    set(CURLOPT_WRITEDATA, static_cast<void*>(task->slot.get()));
    set(CURLOPT_HEADERDATA, static_cast<void*>(task->slot.get()));
    set(CURLOPT_XFERINFODATA, static_cast<void*>(task->slot.get()));
    // Set here, curl does not scan the environment for them on every transfer.
    if (const std::string* proxy = proxyFor(*task->origin)) {
      set(CURLOPT_PROXY, proxy->c_str());
      set(CURLOPT_NOPROXY, proxies_.noProxy.c_str());
    }
  }
  task->maxBodyBytes = options_.maxBodyBytes;
  // Everything below is set for every exchange, so nothing of the handle's last one lingers.
  set(CURLOPT_URL, request.url.c_str());
  // The time-out bounds idleness, which expireIdle() watches; connecting is idle time too, and
  // curl's own limit on it (300 s when there is none) ends it with the same error.
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<int64_t>(request.timeout.count(), 0)));
  set(CURLOPT_ACCEPT_ENCODING, request.acceptCompressed ? "" : static_cast<const char*>(nullptr));
  CurlHandleSlot& slot = *task->slot;
  if (slot.headerList != task->headerList || !configured) {
    set(CURLOPT_HTTPHEADER, task->headerList);
    slot.headerList = task->headerList;
  }
  slot.errorBuffer[0] = '\0';
  slot.exchange = task.get();
  set(CURLOPT_CUSTOMREQUEST, request.method == HttpMethod::kPut ? "PUT" : static_cast<const char*>(nullptr));
  switch (request.method) {
    case HttpMethod::kGet:
      set(CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::kPut:
    case HttpMethod::kPost: {
      // A null pointer would make curl read the body from stdin.
      static const char kEmpty[] = "";
      const char* data =
          request.body.empty() ? kEmpty : reinterpret_cast<const char*>(request.body.data());
      set(CURLOPT_POST, 1L);
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      set(CURLOPT_POSTFIELDS, data);
      break;
    }
  }
  if (setupError != CURLE_OK) {
    return fail("The request could not be started.", curl_->easy_strerror(setupError));
  }
  task->handleConfigured = true;
  task->startClock(Clock::now());
  if (curl_->multi_add_handle(multi_.load(std::memory_order_relaxed), easy) != CURLM_OK) {
    return fail("The request could not be started.", "curl_multi_add_handle");
  }
  task->activeIndex = active_.size();
  active_.push_back(task);
}

const std::string* CurlEngine::proxyFor(const std::string& origin) const {
  // A redirect may change the scheme, and with it the proxy: curl looks that up for every hop.
  if (options_.followRedirects && proxies_.http != proxies_.https) return nullptr;
  std::string_view scheme(origin);
  return proxies_.proxyFor(scheme.substr(0, scheme.find("://")));
}

void CurlEngine::transferDone(CURL* easy, CURLcode result) {
  auto found = std::find_if(active_.begin(), active_.end(),
                            [easy](const auto& task) { return task->easy == easy; });
  if (found == active_.end() || (*found)->ended) return;
  std::shared_ptr<CurlTransfer> task = *found;
  task->ended = true;

  long status = 0;
  curl_->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  char* effectiveUrl = nullptr;
  curl_->easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  HttpResponse& response = task->response;
  response.statusCode = static_cast<int>(status);
  // The usual case: the reply came from the address asked, whose string the reply then takes
  // over instead of a copy.
  const bool askedAddress = effectiveUrl == nullptr || task->request.url == effectiveUrl;
  if (!askedAddress) response.url = effectiveUrl;
  const std::string& url = askedAddress ? task->request.url : response.url;
  response.host = hostOfUrl(url);

  std::optional<Error> error;
  if (task->bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    error = urlError(kURLErrorDataLengthExceedsMaximum, "The reply is larger than the client accepts.",
                     url, std::to_string(task->maxBodyBytes) + " bytes at most");
    response.body.clear();
    response.body.shrink_to_fit();
  } else if (task->writeFailed) {
    error = urlError(kURLErrorUnknown, "The file could not be written.", url, task->slot->errorBuffer);
  } else if (result != CURLE_OK) {
    error = urlErrorForCurlCode(*curl_, result, url, task->slot->errorBuffer);
  }
  if (!error && !options_.followRedirects && status >= 300 && status < 400 && status != 304) {
    error = urlError(kURLErrorHTTPTooManyRedirects, "The server redirected the request.", url);
    error->userInfo["statusCode"] = std::to_string(status);
    std::optional<std::string> location =
        task->request.readsHeaders ? response.header("Location") : std::move(task->location);
    if (location) error->userInfo["Location"] = std::move(*location);
  }
  if (task->fd >= 0) {
    int closed = ::close(task->fd);
    task->fd = -1;
    if (closed != 0 && !error) {
      error = urlError(kURLErrorUnknown, "The file could not be written.", url,
                       std::strerror(errno));
    }
  }

  task->finish([&] {
    bool success = status >= 200 && status < 300;
    if (task->downloadPath && !error && success) {
      if (::rename(task->tempPath.c_str(), task->downloadPath->c_str()) == 0) {
        task->tempPath.clear();
      } else {
        error = urlError(kURLErrorUnknown, "The file could not be moved into place.", url,
                         std::strerror(errno));
      }
    }
    // The temporary file goes before the completion is posted, so the caller never sees it.
    if (!task->tempPath.empty()) {
      ::unlink(task->tempPath.c_str());
      task->tempPath.clear();
    }
    // Nothing names the request's address after this, in the task or in curl, which keeps its
    // own copy.
    if (askedAddress) response.url = task->takeUrl();
    return CurlTransfer::Outcome{std::move(response), std::move(error)};
  });
  ended_.push_back(std::move(task));
}

std::optional<CurlEngine::Clock::time_point> CurlEngine::expireIdle(Clock::time_point now) {
  std::optional<Clock::time_point> nearest;
  std::vector<std::shared_ptr<CurlTransfer>> expired;
  for (const auto& task : active_) {
    if (task->ended) continue;
    task->noteActivity(now);
    std::optional<Clock::time_point> deadline = task->idleDeadline();
    if (!deadline) continue;
    if (*deadline <= now) {
      expired.push_back(task);
    } else if (!nearest || *deadline < *nearest) {
      nearest = deadline;
    }
  }
  for (const auto& task : expired) {
    std::snprintf(task->slot->errorBuffer, sizeof(task->slot->errorBuffer), "No bytes moved for %lld ms",
                  static_cast<long long>(task->request.timeout.count()));
    transferDone(task->easy, CURLE_OPERATION_TIMEDOUT);
  }
  return nearest;
}

void CurlEngine::sweepFinished() {
  std::vector<std::shared_ptr<CurlTransfer>> ended;
  for (const auto& task : active_) {
    if (task->finished()) ended.push_back(task);
  }
  for (const auto& task : ended) detach(task);
}

void CurlEngine::detach(const std::shared_ptr<CurlTransfer>& task) {
  if (task->easy != nullptr) {
    curl_->multi_remove_handle(multi_.load(std::memory_order_relaxed), task->easy);
    const size_t index = task->activeIndex;
    if (index < active_.size() && active_[index] == task) {
      if (index + 1 != active_.size()) {
        active_[index] = std::move(active_.back());
        active_[index]->activeIndex = index;
      }
      active_.pop_back();
    }
    CURL* easy = std::exchange(task->easy, nullptr);
    std::unique_ptr<CurlHandleSlot> slot = std::move(task->slot);
    if (task->handleConfigured) {
      // Nothing of the finished exchange may be reached from an idle handle. The default header
      // lists live as long as the engine and stay set.
      slot->exchange = nullptr;
      if (slot->headerList != getDefaults_ && slot->headerList != bodyDefaults_) {
        curl_->easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        slot->headerList = nullptr;
      }
      handles_.give(easy, std::move(slot), *task->origin);
    } else {
      curl_->easy_cleanup(easy);
    }
  }
  task->releaseTransfer();
  // The task may stay in live_ a while longer, and with the caller as long as it likes; what it
  // sent is of no more use.
  task->request.body = HttpBytes();
  forget(task.get());
}

void CurlEngine::forget(CurlTransfer* task) {
  if (task->forgotten) return;
  task->forgotten = true;
  forgotten_.push_back(task);
}

void CurlEngine::takeLocalIncoming(std::vector<std::shared_ptr<CurlTransfer>>& added) {
  if (localIncoming_.empty()) return;
  added.insert(added.end(), std::make_move_iterator(localIncoming_.begin()),
               std::make_move_iterator(localIncoming_.end()));
  localIncoming_.clear();
}

void CurlEngine::addLiveLocked(std::shared_ptr<CurlTransfer> task) {
  task->liveIndex = live_.size();
  live_.push_back(std::move(task));
}

void CurlEngine::flushForgottenLocked() {
  for (CurlTransfer* task : forgotten_) {
    // The task may die below, with its last reference; it is not touched after that.
    const size_t slot = task->liveIndex;
    if (slot + 1 != live_.size()) {
      live_[slot] = std::move(live_.back());
      live_[slot]->liveIndex = slot;
    }
    live_.pop_back();
  }
  forgotten_.clear();
}

}  // namespace qkl
