/*
 * Runs the receiving side of one HTTP exchange and ends it exactly once. curl calls the static
 * callbacks with the handle's slot, which leads back to the task; they gather body and header
 * fields and set `moved`, from which the idle deadline is later worked out. A body goes to memory,
 * or to `fd` when one is open. Whichever of cancel() and the engine calls finish() first decides
 * the outcome, which is posted to the caller's executor rather than run in place.
 */
#include "platform/CurlTransfer.h"

#include <unistd.h>

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/CurlEngine.h"
#include "platform/CurlErrors.h"

namespace qkl {
namespace {

// Room for the header fields of a usual reply, made once instead of growing field by field.
constexpr size_t kExpectedHeaderCount = 8;

}  // namespace

CurlTransfer::CurlTransfer(uint64_t id, HttpRequest req, std::optional<std::string> destination,
                           Executor& executor, HttpCompletion completion,
                           std::weak_ptr<CurlEngine> engine)
    : request(std::move(req)),
      downloadPath(std::move(destination)),
      id_(id),
      engine_(std::move(engine)),
      executor_(&executor),
      completion_(std::move(completion)) {}

CurlTransfer::~CurlTransfer() {
  // The handle goes before releaseTransfer() because curl does not copy a header list set on it,
  // so the list must outlive the handle.
  if (easy != nullptr) curl->easy_cleanup(easy);
  easy = nullptr;
  releaseTransfer();
}

void CurlTransfer::cancel() {
  // The outcome is built only if this call wins, so request.url is not read once another outcome
  // has been delivered.
  bool ended = finish([this] {
    return Outcome{HttpResponse{0, {}, {}, request.url, hostOfUrl(request.url)},
                   cancelledError(request.url)};
  });
  if (!ended) return;
  // finish() has released the task's lock by now, so the engine is called without it. If the
  // engine is gone, the cancellation has still been posted.
  if (auto engine = engine_.lock()) engine->requestSweep();
}

bool CurlTransfer::finished() const { return finished_.load(std::memory_order_acquire); }

void CurlTransfer::post(Outcome outcome) {
  // Posting under the lock makes cancel() return only after the completion is queued.
  executor_->post([completion = std::move(completion_), response = std::move(outcome.first),
                   error = std::move(outcome.second)]() mutable {
    completion(std::move(response), std::move(error));
  });
  // Moving from a callable need not leave it empty; this makes sure that nothing the caller
  // captured stays with the task.
  completion_ = nullptr;
}

// Each resource is reset to its empty value once freed, so a second call, such as the
// destructor's, does nothing. A header list owned elsewhere is only forgotten.
void CurlTransfer::releaseTransfer() {
  if (headerList != nullptr && ownsHeaderList) curl->slist_free_all(headerList);
  headerList = nullptr;
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (!tempPath.empty()) ::unlink(tempPath.c_str());
  tempPath.clear();
}

std::optional<CurlTransfer::Clock::time_point> CurlTransfer::idleDeadline() const {
  // A limit of zero or less means none. With a limit of 30 s and bytes last dated at 100 s, the
  // deadline is 130 s.
  if (request.timeout.count() <= 0) return std::nullopt;
  return lastActivity + request.timeout;
}

namespace {

// Null when the slot names no exchange at the moment; the callbacks must check for it.
CurlTransfer* exchangeOf(void* user) {
  return static_cast<CurlTransfer*>(static_cast<CurlHandleSlot*>(user)->exchange);
}

}  // namespace

size_t CurlTransfer::onBody(char* data, size_t size, size_t count, void* user) {
  CurlTransfer* task = exchangeOf(user);
  size_t length = size * count;
  if (task == nullptr) return 0;
  // Subtracting cannot wrap, since bodyBytes never passes maxBodyBytes, whereas adding length to
  // bodyBytes might. With a limit of 10 and 8 received, a piece of 3 exceeds the 2 left and is
  // refused whole.
  if (length > task->maxBodyBytes - task->bodyBytes) {
    task->bodyTooLarge = true;
    task->response.body.clear();
    task->response.body.shrink_to_fit();
    return 0;  // Makes curl end the transfer.
  }
  task->bodyBytes += length;
  task->moved = true;
  if (task->fd < 0) {
    task->response.body.insert(task->response.body.end(), data, data + length);
    return length;
  }
  size_t written = 0;
  // write() may take only part of a piece, so the loop goes on from where it stopped; a call
  // interrupted by a signal is simply repeated.
  while (written < length) {
    ssize_t n = ::write(task->fd, data + written, length - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      task->writeFailed = true;
      std::snprintf(task->slot->errorBuffer, sizeof(task->slot->errorBuffer), "%s",
                    std::strerror(errno));
      return 0;  // Makes curl end the transfer.
    }
    written += static_cast<size_t>(n);
  }
  return length;
}

size_t CurlTransfer::onHeader(char* data, size_t size, size_t count, void* user) {
  CurlTransfer* task = exchangeOf(user);
  size_t length = size * count;
  if (task == nullptr) return 0;
  // Header bytes are bytes moving too; the progress callback counts bodies only.
  task->moved = true;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const bool keep = task->request.readsHeaders;
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim or redirect reply came before; keep only the last one's.
    task->location.reset();
    if (keep) {
      task->response.headers.clear();
      task->response.headers.reserve(kExpectedHeaderCount);
    }
    return length;
  }
  constexpr std::string_view kLocation = "Location:";
  // Without readsHeaders, only the first Location field gets past here. After a 302 with a
  // Location and then a 200, the 200's status line has cleared the value, so `location` is empty
  // unless the 200 names one.
  if (!keep && (line.size() < kLocation.size() || task->location ||
                strncasecmp(line.data(), kLocation.data(), kLocation.size()) != 0)) {
    return length;
  }
  size_t colon = line.find(':');
  // The blank line that closes the header block has no colon and ends here.
  if (colon == std::string_view::npos || colon == 0) return length;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (!keep) {
    task->location.emplace(value);
    return length;
  }
  task->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return length;
}

int CurlTransfer::onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t,
                             curl_off_t uploaded) {
  CurlTransfer* task = user == nullptr ? nullptr : exchangeOf(user);
  if (task == nullptr) return 0;
  // curl also calls this when nothing has moved, so only a changed count may mark activity;
  // otherwise an idle transfer would keep pushing back its deadline.
  if (downloaded != task->lastDownloaded || uploaded != task->lastUploaded) {
    task->lastDownloaded = downloaded;
    task->lastUploaded = uploaded;
    task->moved = true;
  }
  return 0;
}

}  // namespace qkl
