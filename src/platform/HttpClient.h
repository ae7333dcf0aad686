#ifndef QKL_PLATFORM_HTTPCLIENT_H_
#define QKL_PLATFORM_HTTPCLIENT_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Executor.h"

namespace qkl {

using HttpBytes = std::vector<uint8_t>;
// Header fields in the order they were written or received. Names compare without case.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

enum class HttpMethod { kGet, kPost, kPut };

const char* httpMethodName(HttpMethod method);

// The value of the first field called `name` (any case), or nothing.
std::optional<std::string> findHttpHeader(const HttpHeaders& headers, std::string_view name);

// The host part of an http(s) address ("example.org" for "https://example.org:8443/a"); empty when
// the address does not parse. Each thread keeps the hosts of the addresses it parsed last.
std::string hostOfUrl(const std::string& url);

struct HttpRequest {
  HttpMethod method = HttpMethod::kPost;
  std::string url;  // http:// or https:// only; other schemes fail with kURLErrorUnknown.
  // Sent as given, after the client's own defaults. A POST or PUT without "Content-Type" is sent
  // as "application/octet-stream".
  HttpHeaders headers;
  HttpBytes body;  // Sent with POST and PUT; a GET sends no body.
  // An idle limit: the exchange ends with kURLErrorTimedOut once no byte has moved, in either
  // direction, for this long (while connecting too). A large reply that keeps arriving, however
  // slowly, is never cut. Zero means no limit. Default: 60 s.
  std::chrono::milliseconds timeout{60000};
  // Whether to ask for a compressed reply. Off for replies that are enciphered, which never
  // compress: the header and the decoder would be work for nothing.
  bool acceptCompressed = true;
  // Whether the caller reads the reply's header fields. Off, none are kept and
  // `response.headers` comes back empty, which spares a copy of every field for replies read for
  // their body alone. A redirect the client does not follow still names its "Location" in the
  // error either way.
  bool readsHeaders = true;
};

struct HttpResponse {
  int statusCode = 0;  // 0 when no reply arrived.
  HttpHeaders headers;  // Of the final reply when redirects were followed; none unless read.
  HttpBytes body;       // Empty for downloads: the body went to the file.
  std::string url;      // The address that answered, after redirects.
  std::string host;     // hostOfUrl(url).

  std::optional<std::string> header(std::string_view name) const {
    return findHttpHeader(headers, name);
  }
};

// Called once per task with the reply, or with an error of kURLErrorDomain when the exchange
// failed; then `response` holds whatever had arrived. An HTTP status of 4xx or 5xx is a reply,
// not an error; a redirect (3xx) that the client does not follow is an error.
using HttpCompletion = std::function<void(HttpResponse response, std::optional<Error> error)>;

// One running exchange. Thread-safe.
class HttpTask {
 public:
  virtual ~HttpTask() = default;

  // Unique among the tasks of one client, starting at 1.
  virtual uint64_t identifier() const = 0;

  // Ends the exchange with kURLErrorCancelled unless it has already ended. When cancel() returns,
  // the completion has been posted to its executor (with the cancellation, or with the outcome
  // that came first). Harmless to call more than once or after the task ended.
  virtual void cancel() = 0;
};

// Sends HTTP requests; the platform's URL session for the layers above.
//
// Guarantees of every implementation:
// - The completion of each task runs exactly once, on the executor given with the request, never
//   inline in send()/download()/cancel(), and on the client's own threads only when that executor
//   is the client's ioQueue().
// - Cancelled tasks complete with kURLErrorCancelled; so does every unfinished task when the
//   client is destroyed.
// - TLS peers are always verified; there is no way to turn verification off.
//
// Thread-safe: every method may be called from any thread, also from inside a completion.
// REQUIRES: each executor outlives the posting of the completions of its tasks (at the latest, the
// destruction of the client).
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  virtual std::shared_ptr<HttpTask> send(HttpRequest request, Executor& executor,
                                         HttpCompletion completion) = 0;

  // Fetches `request` into the file `destinationPath`. The body is written to a temporary file in
  // the same folder, which replaces the destination only when the transfer finished and the
  // status is 2xx; otherwise the destination is left as it was and the temporary file removed.
  // The file is created readable by the owner only.
  // A non-2xx status completes without an error, like send().
  virtual std::shared_ptr<HttpTask> download(HttpRequest request, std::string destinationPath,
                                             Executor& executor, HttpCompletion completion) = 0;

  // Cancels every task sent before the call. When it returns, all their completions are posted.
  virtual void cancelAll() = 0;

  // A serial queue that runs on the client's own I/O thread, or none. Completions of tasks sent
  // with it as their executor run on that thread between transfers, which saves a thread hop per
  // exchange; the work posted there must be short, as it holds up every other transfer. Tasks
  // posted before the client is destroyed still run; later ones are dropped.
  virtual Executor* ioQueue() { return nullptr; }

  std::shared_ptr<HttpTask> post(std::string url, HttpBytes body, HttpHeaders headers,
                                 std::chrono::milliseconds timeout, Executor& executor,
                                 HttpCompletion completion) {
    return send(HttpRequest{HttpMethod::kPost, std::move(url), std::move(headers), std::move(body),
                            timeout},
                executor, std::move(completion));
  }

  std::shared_ptr<HttpTask> get(std::string url, HttpHeaders headers,
                                std::chrono::milliseconds timeout, Executor& executor,
                                HttpCompletion completion) {
    return send(HttpRequest{HttpMethod::kGet, std::move(url), std::move(headers), {}, timeout},
                executor, std::move(completion));
  }
};

}  // namespace qkl

#endif  // QKL_PLATFORM_HTTPCLIENT_H_
