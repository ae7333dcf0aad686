#ifndef QKL_ZAVUZUV_UTILITIES_QNURLSESSION_H_
#define QKL_ZAVUZUV_UTILITIES_QNURLSESSION_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Error.h"
#include "platform/HttpClient.h"

// The account library's one URL session: JSON POSTs over the platform HTTP client whose replies
// are handled one at a time on the library's callback queue. Keeps the list of running tasks so
// that a cancellation never has to wait for the transport.
// Thread-safe.
class QNURLSession {
 public:
  // Reply bytes (possibly empty) and the transport's error, if any.
  using Completion = std::function<void(qkl::Bytes data, std::optional<qkl::Error> error)>;

  // Failure reason detail of the gateway error.
  static constexpr const char* kFailureReasonKey = "NSLocalizedFailureReason";

  // REQUIRES: `callbackQueue` outlives every task of this session.
  QNURLSession(std::shared_ptr<qkl::HttpClient> http, qkl::Executor& callbackQueue,
               std::chrono::milliseconds timeout);
  ~QNURLSession();

  // POSTs `body` to `url` as JSON and returns the running task at once. `completion` runs on the
  // callback queue; an HTTP 502 without a transport error completes with error 502 in the domain
  // of the reply's host and the failure reason "网关错误". Other statuses are not errors.
  std::shared_ptr<qkl::HttpTask> sendHttpsRequestWithBody(qkl::Bytes body, const std::string& url,
                                                          Completion completion);

  // The tasks that have not completed yet. Never blocks on the transport.
  std::vector<std::shared_ptr<qkl::HttpTask>> dataTasks() const;
  // dataTasks() for the key path "dataTasks"; none for any other key path.
  std::optional<std::vector<std::shared_ptr<qkl::HttpTask>>> tasksForKeyPath(const std::string& keyPath) const;

  // Cancels every running task.
  void cancelAll();

 private:
  const std::shared_ptr<qkl::HttpClient> http_;
  qkl::Executor& callbackQueue_;
  const std::chrono::milliseconds timeout_;

  // Shared with the completions, which may run after the session is gone.
  struct Running {
    std::mutex mutex;
    std::map<uint64_t, std::shared_ptr<qkl::HttpTask>> tasks;  // guarded by mutex
  };
  const std::shared_ptr<Running> running_ = std::make_shared<Running>();
};

#endif  // QKL_ZAVUZUV_UTILITIES_QNURLSESSION_H_
