#include "platform/CurlHttpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/CurlErrors.h"

namespace qkl {
namespace {

constexpr long kMaxRedirects = 5;
constexpr int kIdlePollMs = 1000;
// Easy handles kept for reuse: setting one up anew costs more than the options of a request.
constexpr size_t kMaxIdleHandles = 4;

std::once_flag curlGlobalInit;

bool hasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

// Owns the multi handle and the I/O thread. Shared with the tasks (weakly) so that a task
// cancelled after the client is gone does not reach a dead engine.
class CurlHttpClient::Engine : public std::enable_shared_from_this<CurlHttpClient::Engine> {
 public:
  class Task;

  explicit Engine(Options options);
  ~Engine();

  void start();
  std::shared_ptr<HttpTask> submit(HttpRequest request, std::optional<std::string> destination,
                                   Executor& executor, HttpCompletion completion);
  void cancelAll();
  // Stops and joins the I/O thread; unfinished tasks end cancelled. Idempotent.
  // REQUIRES: not called on the I/O thread.
  void shutdown();
  void requestSweep();

 private:
  void run();
  void attach(const std::shared_ptr<Task>& task);
  void transferDone(CURL* easy, CURLcode result);
  void sweepFinished();
  void detach(const std::shared_ptr<Task>& task);
  void forget(uint64_t id);
  CURL* takeHandle();
  void returnHandle(CURL* easy);

  static size_t onBody(char* data, size_t size, size_t count, void* user);
  static size_t onHeader(char* data, size_t size, size_t count, void* user);

  // Constant after construction.
  const Options options_;
  CURLM* const multi_;

  std::atomic<uint64_t> nextId_{1};
  std::atomic<bool> sweepNeeded_{false};

  std::mutex mutex_;
  std::vector<std::shared_ptr<Task>> incoming_;                 // Guarded by mutex_.
  std::unordered_map<uint64_t, std::shared_ptr<Task>> live_;   // Guarded by mutex_.
  bool stopping_ = false;                                       // Guarded by mutex_.

  // I/O thread only.
  std::unordered_map<CURL*, std::shared_ptr<Task>> active_;
  std::vector<CURL*> idleHandles_;  // Reset, out of the multi handle.

  std::thread thread_;
};

// One exchange. The completion side (finish/cancel) is guarded by mutex_; the transfer fields
// below it belong to the I/O thread once the task has been handed to it.
class CurlHttpClient::Engine::Task final : public HttpTask {
 public:
  Task(uint64_t id, HttpRequest req, std::optional<std::string> destination, Executor& executor,
       HttpCompletion completion, std::weak_ptr<Engine> engine)
      : request(std::move(req)),
        downloadPath(std::move(destination)),
        id_(id),
        engine_(std::move(engine)),
        executor_(&executor),
        completion_(std::move(completion)) {}

  ~Task() override { releaseTransfer(); }

  uint64_t identifier() const override { return id_; }

  void cancel() override {
    bool ended = finish([this] {
      return Outcome{HttpResponse{0, {}, {}, request.url, hostOfUrl(request.url)},
                     cancelledError(request.url)};
    });
    if (!ended) return;
    if (auto engine = engine_.lock()) engine->requestSweep();
  }

  bool finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
  }

  using Outcome = std::pair<HttpResponse, std::optional<Error>>;

  // Ends the task with what `makeOutcome` returns, unless it has already ended (then returns false
  // without calling it). `makeOutcome` runs under the task's lock, so whatever it commits (moving a
  // download into place) happens only for the outcome that is delivered.
  template <typename MakeOutcome>
  bool finish(MakeOutcome makeOutcome) {
    std::lock_guard lock(mutex_);
    if (finished_) return false;
    finished_ = true;
    Outcome outcome = makeOutcome();
    // Posting under the lock makes cancel() return only after the completion is queued.
    executor_->post([completion = std::move(completion_), response = std::move(outcome.first),
                     error = std::move(outcome.second)]() mutable {
      completion(std::move(response), std::move(error));
    });
    completion_ = nullptr;
    return true;
  }

  // Frees the curl handles and the temporary file. I/O thread (or destruction).
  void releaseTransfer() {
    if (headerList != nullptr) curl_slist_free_all(headerList);
    headerList = nullptr;
    if (easy != nullptr) curl_easy_cleanup(easy);
    easy = nullptr;
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
    tempPath.clear();
  }

  const HttpRequest request;
  const std::optional<std::string> downloadPath;

  // Transfer state, I/O thread only.
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  int fd = -1;
  bool writeFailed = false;
  size_t maxBodyBytes = 0;
  size_t bodyBytes = 0;  // Received so far, after decoding.
  bool bodyTooLarge = false;
  std::string tempPath;
  HttpResponse response;
  char errorBuffer[CURL_ERROR_SIZE] = {};

 private:
  const uint64_t id_;
  const std::weak_ptr<Engine> engine_;

  mutable std::mutex mutex_;
  bool finished_ = false;     // Guarded by mutex_.
  Executor* executor_;        // Guarded by mutex_.
  HttpCompletion completion_;  // Guarded by mutex_.
};


CurlHttpClient::Engine::Engine(Options options)
    : options_(std::move(options)),
      multi_([] {
        std::call_once(curlGlobalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        return curl_multi_init();
      }()) {}

CurlHttpClient::Engine::~Engine() {
  shutdown();
  for (CURL* easy : idleHandles_) curl_easy_cleanup(easy);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
}

void CurlHttpClient::Engine::start() {
  if (multi_ != nullptr) thread_ = std::thread([this] { run(); });
}

std::shared_ptr<HttpTask> CurlHttpClient::Engine::submit(HttpRequest request,
                                                         std::optional<std::string> destination,
                                                         Executor& executor,
                                                         HttpCompletion completion) {
  auto task = std::make_shared<Task>(nextId_.fetch_add(1), std::move(request),
                                     std::move(destination), executor, std::move(completion),
                                     weak_from_this());
  bool accepted = false;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_ && multi_ != nullptr) {
      live_.emplace(task->identifier(), task);
      incoming_.push_back(task);
      accepted = true;
    }
  }
  if (accepted) {
    curl_multi_wakeup(multi_);
  } else {
    task->cancel();
  }
  return task;
}

void CurlHttpClient::Engine::cancelAll() {
  std::vector<std::shared_ptr<Task>> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.reserve(live_.size());
    for (const auto& [id, task] : live_) tasks.push_back(task);
  }
  for (const auto& task : tasks) task->cancel();
}

void CurlHttpClient::Engine::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (multi_ != nullptr) curl_multi_wakeup(multi_);
  if (thread_.joinable()) thread_.join();
}

void CurlHttpClient::Engine::requestSweep() {
  sweepNeeded_.store(true);
  if (multi_ != nullptr) curl_multi_wakeup(multi_);
}

void CurlHttpClient::Engine::run() {
  for (;;) {
    std::vector<std::shared_ptr<Task>> added;
    bool stop = false;
    {
      std::lock_guard lock(mutex_);
      added.swap(incoming_);
      stop = stopping_;
    }
    if (stop) {
      for (const auto& task : added) {
        task->cancel();
        forget(task->identifier());
      }
      break;
    }
    for (const auto& task : added) {
      if (task->finished()) {
        forget(task->identifier());
      } else {
        attach(task);
      }
    }
    if (sweepNeeded_.exchange(false)) sweepFinished();

    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) transferDone(message->easy_handle, message->data.result);
    }
    // Returns early on a wakeup, on socket activity or when one of curl's timers is due.
    curl_multi_poll(multi_, nullptr, 0, kIdlePollMs, nullptr);
  }

  std::vector<std::shared_ptr<Task>> remaining;
  for (const auto& [easy, task] : active_) remaining.push_back(task);
  for (const auto& task : remaining) {
    task->cancel();
    detach(task);
  }
}

void CurlHttpClient::Engine::attach(const std::shared_ptr<Task>& task) {
  const HttpRequest& request = task->request;
  auto fail = [&](const char* reason, const std::string& detail) {
    task->finish([&] {
      return Task::Outcome{HttpResponse{0, {}, {}, request.url, hostOfUrl(request.url)},
                           urlError(kURLErrorUnknown, reason, request.url, detail)};
    });
    detach(task);
  };

  task->easy = takeHandle();
  if (task->easy == nullptr) return fail("The request could not be started.", "curl_easy_init");

  if (task->downloadPath) {
    std::string pattern = *task->downloadPath + ".partXXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fail("The file could not be created.", std::strerror(errno));
    task->fd = fd;
    task->tempPath = pattern;
  }

  for (const auto& [name, value] : request.headers) {
    if (name.empty() || hasLineBreak(name) || hasLineBreak(value) ||
        name.find(':') != std::string::npos) {
      return fail("The request has an invalid header field.", name);
    }
    // "Name;" is how curl sends a field with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* grown = curl_slist_append(task->headerList, line.c_str());
    if (grown == nullptr) return fail("The request could not be started.", "curl_slist_append");
    task->headerList = grown;
  }
  // Bodies go out at once instead of waiting for a "100 Continue" first. A body of no declared
  // type is sent as plain bytes: curl would call it a form, which servers parse and limit.
  std::vector<const char*> defaults = {"Expect:"};
  if (request.method != HttpMethod::kGet && !findHttpHeader(request.headers, "Content-Type")) {
    defaults.push_back("Content-Type: application/octet-stream");
  }
  for (const char* line : defaults) {
    curl_slist* grown = curl_slist_append(task->headerList, line);
    if (grown == nullptr) return fail("The request could not be started.", "curl_slist_append");
    task->headerList = grown;
  }

  CURL* easy = task->easy;
  CURLcode setupError = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    CURLcode code = curl_easy_setopt(easy, option, value);
    if (setupError == CURLE_OK) setupError = code;
  };
  set(CURLOPT_URL, request.url.c_str());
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
  task->maxBodyBytes = options_.maxBodyBytes;
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caFile.empty()) {
    set(CURLOPT_CAINFO, options_.caFile.c_str());
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  if (request.timeout.count() > 0) set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  set(CURLOPT_ACCEPT_ENCODING, "");
  set(CURLOPT_HTTPHEADER, task->headerList);
  set(CURLOPT_ERRORBUFFER, task->errorBuffer);
  set(CURLOPT_WRITEFUNCTION, &Engine::onBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(task.get()));
  set(CURLOPT_HEADERFUNCTION, &Engine::onHeader);
  set(CURLOPT_HEADERDATA, static_cast<void*>(task.get()));
  switch (request.method) {
    case HttpMethod::kGet:
      set(CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::kPut:
      set(CURLOPT_CUSTOMREQUEST, "PUT");
      [[fallthrough]];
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
    return fail("The request could not be started.", curl_easy_strerror(setupError));
  }
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    return fail("The request could not be started.", "curl_multi_add_handle");
  }
  active_.emplace(easy, task);
}

void CurlHttpClient::Engine::transferDone(CURL* easy, CURLcode result) {
  auto found = active_.find(easy);
  if (found == active_.end()) return;
  std::shared_ptr<Task> task = found->second;

  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  char* effectiveUrl = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  HttpResponse& response = task->response;
  response.statusCode = static_cast<int>(status);
  response.url = effectiveUrl != nullptr ? effectiveUrl : task->request.url;
  response.host = hostOfUrl(response.url);

  std::optional<Error> error;
  if (task->bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    error = urlError(kURLErrorDataLengthExceedsMaximum, "The reply is larger than the client accepts.",
                     response.url, std::to_string(task->maxBodyBytes) + " bytes at most");
    response.body.clear();
    response.body.shrink_to_fit();
  } else if (task->writeFailed) {
    error = urlError(kURLErrorUnknown, "The file could not be written.", response.url,
                     task->errorBuffer);
  } else if (result != CURLE_OK) {
    error = urlErrorForCurlCode(result, response.url, task->errorBuffer);
  }
  if (!error && !options_.followRedirects && status >= 300 && status < 400 && status != 304) {
    error = urlError(kURLErrorHTTPTooManyRedirects, "The server redirected the request.", response.url);
    error->userInfo["statusCode"] = std::to_string(status);
    if (auto location = response.header("Location")) error->userInfo["Location"] = *location;
  }
  if (task->fd >= 0) {
    int closed = ::close(task->fd);
    task->fd = -1;
    if (closed != 0 && !error) {
      error = urlError(kURLErrorUnknown, "The file could not be written.", response.url,
                       std::strerror(errno));
    }
  }

  task->finish([&] {
    bool success = status >= 200 && status < 300;
    if (task->downloadPath && !error && success) {
      if (::rename(task->tempPath.c_str(), task->downloadPath->c_str()) == 0) {
        task->tempPath.clear();
      } else {
        error = urlError(kURLErrorUnknown, "The file could not be moved into place.",
                         response.url, std::strerror(errno));
      }
    }
    // The temporary file goes before the completion is posted, so the caller never sees it.
    if (!task->tempPath.empty()) {
      ::unlink(task->tempPath.c_str());
      task->tempPath.clear();
    }
    return Task::Outcome{std::move(response), std::move(error)};
  });
  detach(task);
}

void CurlHttpClient::Engine::sweepFinished() {
  std::vector<std::shared_ptr<Task>> ended;
  for (const auto& [easy, task] : active_) {
    if (task->finished()) ended.push_back(task);
  }
  for (const auto& task : ended) detach(task);
}

void CurlHttpClient::Engine::detach(const std::shared_ptr<Task>& task) {
  if (task->easy != nullptr) {
    curl_multi_remove_handle(multi_, task->easy);
    active_.erase(task->easy);
    returnHandle(std::exchange(task->easy, nullptr));
  }
  task->releaseTransfer();
  forget(task->identifier());
}

CURL* CurlHttpClient::Engine::takeHandle() {
  if (idleHandles_.empty()) return curl_easy_init();
  CURL* easy = idleHandles_.back();
  idleHandles_.pop_back();
  return easy;
}

void CurlHttpClient::Engine::returnHandle(CURL* easy) {
  if (idleHandles_.size() >= kMaxIdleHandles) {
    curl_easy_cleanup(easy);
    return;
  }
  // Back to default options; what the handle learnt about hosts and connections is kept.
  curl_easy_reset(easy);
  idleHandles_.push_back(easy);
}

void CurlHttpClient::Engine::forget(uint64_t id) {
  std::lock_guard lock(mutex_);
  live_.erase(id);
}

size_t CurlHttpClient::Engine::onBody(char* data, size_t size, size_t count, void* user) {
  auto* task = static_cast<Task*>(user);
  size_t length = size * count;
  if (length > task->maxBodyBytes - task->bodyBytes) {
    task->bodyTooLarge = true;
    task->response.body.clear();
    task->response.body.shrink_to_fit();
    return 0;  // Makes curl end the transfer.
  }
  task->bodyBytes += length;
  if (task->fd < 0) {
    task->response.body.insert(task->response.body.end(), data, data + length);
    return length;
  }
  size_t written = 0;
  while (written < length) {
    ssize_t n = ::write(task->fd, data + written, length - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      task->writeFailed = true;
      std::snprintf(task->errorBuffer, sizeof(task->errorBuffer), "%s", std::strerror(errno));
      return 0;  // Makes curl end the transfer.
    }
    written += static_cast<size_t>(n);
  }
  return length;
}

size_t CurlHttpClient::Engine::onHeader(char* data, size_t size, size_t count, void* user) {
  auto* task = static_cast<Task*>(user);
  size_t length = size * count;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim or redirect reply came before; keep only the last one's.
    task->response.headers.clear();
    return length;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return length;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  task->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return length;
}

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options)
    : engine_(std::make_shared<Engine>(std::move(options))) {
  engine_->start();
}

CurlHttpClient::~CurlHttpClient() {
  engine_->cancelAll();
  engine_->shutdown();
}

std::shared_ptr<HttpTask> CurlHttpClient::send(HttpRequest request, Executor& executor,
                                               HttpCompletion completion) {
  return engine_->submit(std::move(request), std::nullopt, executor, std::move(completion));
}

std::shared_ptr<HttpTask> CurlHttpClient::download(HttpRequest request,
                                                   std::string destinationPath,
                                                   Executor& executor,
                                                   HttpCompletion completion) {
  return engine_->submit(std::move(request), std::move(destinationPath), executor,
                         std::move(completion));
}

void CurlHttpClient::cancelAll() { engine_->cancelAll(); }

}  // namespace qkl
