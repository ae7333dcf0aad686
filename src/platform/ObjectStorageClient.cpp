/*
 * Uploads a file's bytes with signed HTTP PUTs and repeats exchanges whose failure may pass.
 * putObject() reads the file, then hands the bytes to a Put, which goes from attempt() to
 * onResponse() and back until finish() delivers the outcome on the executor. A Put copies the
 * configuration and shares the HTTP client, so it does not refer back to the client that made it.
 * mutex_ covers just the cancel flag and the running task, the two things cancel() may touch from
 * another thread.
 */
#include "platform/ObjectStorageClient.h"

#include "foundation/RunningInstance.h"

#include <mutex>
#include <utility>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/CurlHttpClient.h"
#include "platform/ObjectStorageSignature.h"

namespace qkl {

ObjectStorageConfig ObjectStorageConfig::fromAppConfig(const nlohmann::json& appConfig) {
  ObjectStorageConfig config;
  // A missing or mistyped section yields an incomplete configuration, which putObject() later
  // reports as an error.
  if (!appConfig.is_object()) return config;
  auto section = appConfig.find("ObjectStorage");
  if (section == appConfig.end() || !section->is_object()) return config;
  auto text = [&](const char* key) -> std::string {
    auto it = section->find(key);
    // A value of another type, such as a number, counts as absent, since get<std::string>() would
    // throw on it.
    return it != section->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  config.endpoint = text("Endpoint");
  config.accessKeyId = text("AccessKeyId");
  config.accessKeySecret = text("AccessKeySecret");
  config.imageBucket = text("ImageBucket");
  config.avatarBucket = text("AvatarBucket");
  return config;
}

namespace {

// "http" and "host[:port]" of an endpoint given as "http://host[:port]" or "host[:port]".
std::pair<std::string, std::string> splitEndpoint(const std::string& endpoint) {
  const size_t scheme = endpoint.find("://");
  std::string name = scheme == std::string::npos ? "http" : endpoint.substr(0, scheme);
  std::string host = scheme == std::string::npos ? endpoint : endpoint.substr(scheme + 3);
  while (!host.empty() && host.back() == '/') host.pop_back();
  return {name, host};
}

}  // namespace

// One put and its retries. Every state change happens on the completion's executor (attempts
// are started there after the first), except cancel(), which is guarded by mutex_.
class ObjectStorageClient::Put final : public ObjectStoragePut, public std::enable_shared_from_this<Put> {
 public:
  Put(const ObjectStorageClient& client, PutObjectRequest request, Bytes body, std::shared_ptr<Executor> executor,
      PutCompletion completion)
      : config_(client.config_),
        http_(client.http_),
        url_(client.objectUrl(request.bucket, request.objectKey)),
        request_(std::move(request)),
        body_(std::move(body)),
        executor_(std::move(executor)),
        completion_(std::move(completion)),
        started_(Clock::current().now()) {}

  // Kept out of the constructor because attempt() calls shared_from_this(), which throws until a
  // shared_ptr owns the put.
  void start() { attempt(); }

  void cancel() override {
    std::shared_ptr<HttpTask> task;
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
      task = task_;
    }
    // Called outside mutex_, which onResponse() takes too. A null task means no exchange is
    // running, and the flag alone then prevents a further one.
    if (task) task->cancel();
  }

 private:
  void attempt() {
    // Taken anew for each attempt. The same string is signed and sent as the Date header, since a
    // checker computes the signature from the header it receives.
    const std::string date = ObjectStorageSignature::httpDate(Clock::current().now());
    const ObjectStorageSignature::Parts parts{"PUT", request_.contentMd5, request_.contentType, date, request_.bucket,
                                              request_.objectKey};
    HttpRequest http;
    http.method = HttpMethod::kPut;
    http.url = url_;
    http.timeout = config_.requestTimeout;
    // body_ stays with the put, as a retry sends the same bytes again.
    http.body = body_;
    http.headers = {{"Date", date},
                    {"Content-Type", request_.contentType},
                    {"Authorization", ObjectStorageSignature::authorization(config_.accessKeyId, config_.accessKeySecret, parts)}};
    // Without a digest the header is left out, while the signed text keeps an empty line in its
    // place.
    if (!request_.contentMd5.empty()) http.headers.emplace_back("Content-MD5", request_.contentMd5);

    // Held from the check until task_ is set, so a concurrent cancel() is either seen here or
    // finds the task to cancel.
    std::lock_guard lock(mutex_);
    if (cancelled_) {
      // Posted because the first attempt() runs on putObject()'s calling thread, where completion_
      // must not be used.
      executor_->post([self = shared_from_this()] {
        self->finish(Error{kURLErrorDomain, kURLErrorCancelled, "cancelled", {}});
      });
      return;
    }
    // The captured pointer keeps the put, and with it the executor, alive until the response
    // arrives, even if the caller drops its handle.
    task_ = http_->send(std::move(http), *executor_, [self = shared_from_this()](HttpResponse response, std::optional<Error> error) {
      self->onResponse(std::move(response), std::move(error));
    });
  }

  void onResponse(HttpResponse response, std::optional<Error> error) {
    {
      std::lock_guard lock(mutex_);
      task_.reset();  // it holds the completion, which holds this put
    }
    if (!error && response.statusCode >= 200 && response.statusCode < 300) {
      const auto size = static_cast<int64_t>(body_.size());
      // A single report covers the whole body, ahead of the completion: 5 bytes give (5, 5, 5).
      if (request_.progress) request_.progress(size, size, size);
      finish(std::nullopt);
      return;
    }
    if (!error) {
      error = Error{kObjectStorageErrorDomain, response.statusCode, "上传失败(" + std::to_string(response.statusCode) + ")", {}};
    }
    // Transport errors are worth another try unless they are a cancellation; otherwise the status
    // decides, so 503 is repeated while 403 ends the put.
    const bool retryable = error->domain == kURLErrorDomain ? error->code != kURLErrorCancelled : response.statusCode >= 500;
    bool cancelled;
    {
      std::lock_guard lock(mutex_);
      cancelled = cancelled_;
    }
    const bool inTime = Clock::current().now() - started_ < config_.resourceTimeout;
    // With maxRetries at 2, retries_ climbs from 0 to 2, which allows three exchanges at most.
    if (retryable && !cancelled && retries_ < config_.maxRetries && inTime) {
      ++retries_;
      QKL_LOG_WARNING("put {} failed ({} {}), retry {}", request_.objectKey, error->code, error->reason, retries_);
      attempt();
      return;
    }
    finish(std::move(error));
  }

  void finish(std::optional<Error> error) {
    // Emptying completion_ before the call makes a second finish() do nothing.
    PutCompletion completion = std::exchange(completion_, nullptr);
    if (completion) completion(std::move(error));
  }

  const ObjectStorageConfig config_;
  const std::shared_ptr<HttpClient> http_;
  // Must stay declared before request_: members initialise in this order, and the constructor
  // moves the bucket and key into request_ right after building the URL from them.
  const std::string url_;
  const PutObjectRequest request_;
  const Bytes body_;
  const std::shared_ptr<Executor> executor_;
  PutCompletion completion_;  // used on the executor only
  const Clock::TimePoint started_;
  int retries_ = 0;  // used on the executor only

  std::mutex mutex_;
  bool cancelled_ = false;             // guarded by mutex_
  std::shared_ptr<HttpTask> task_;     // guarded by mutex_
};

ObjectStorageClient::ObjectStorageClient(ObjectStorageConfig config, std::shared_ptr<HttpClient> http)
    : config_(std::move(config)), http_(std::move(http)) {}

std::string ObjectStorageClient::objectUrl(const std::string& bucket, const std::string& key) const {
  auto [scheme, host] = splitEndpoint(config_.endpoint);
  return scheme + "://" + bucket + "." + host + "/" + key;
}

std::shared_ptr<ObjectStoragePut> ObjectStorageClient::putObject(PutObjectRequest request,
                                                                 std::shared_ptr<Executor> executor,
                                                                 PutCompletion completion) {
  std::optional<Bytes> body = readFile(request.file, 256u << 20);
  if (!body || !config_.isComplete()) {
    // Both failures carry code -1; when both apply, the unreadable file is the one reported.
    Error error{kObjectStorageErrorDomain, -1, body ? "对象存储未配置" : "无法读取上传的文件", {}};
    // Like every outcome, the failure arrives on the executor, never inline.
    executor->post([completion = std::move(completion), error = std::move(error)] { completion(error); });
    struct Ended final : ObjectStoragePut {
      void cancel() override {}
    };
    // The caller gets a handle here too, so it can call cancel() without a null check.
    return std::make_shared<Ended>();
  }
  auto put = std::make_shared<Put>(*this, std::move(request), std::move(*body), std::move(executor), std::move(completion));
  put->start();
  return put;
}

std::shared_ptr<ObjectStorageClient> ObjectStorageClient::fromMainBundle() {
  const nlohmann::json* appConfig = Bundle::mainBundle()->objectForInfoDictionaryKey("AppConfig");
  // A missing "AppConfig" is treated as an empty object. The client is still made, and its puts
  // then fail through their completions.
  ObjectStorageConfig config = ObjectStorageConfig::fromAppConfig(appConfig ? *appConfig : nlohmann::json::object());
  if (!config.isComplete()) QKL_LOG_WARNING("object storage is not configured");
  return std::make_shared<ObjectStorageClient>(std::move(config), std::make_shared<CurlHttpClient>());
}

std::shared_ptr<ObjectStorageClient> ObjectStorageClient::sharedClient() {
  return RunningShared<ObjectStorageClient>::get("ObjectStorageClient::sharedClient");
}

}  // namespace qkl
