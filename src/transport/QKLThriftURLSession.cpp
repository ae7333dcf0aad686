#include "transport/QKLThriftURLSession.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

#include "foundation/Bytes.h"
#include "foundation/Log.h"
#include "foundation/SerialQueue.h"
#include "platform/CurlHttpClient.h"
#include "foundation/ErrorReason.h"
#include "transport/QKLMessageCipher.h"
#include "transport/QNServerAddressManager.h"

namespace {

constexpr int64_t kEncipherFailedCode = -5;
constexpr int kBadGatewayStatus = 502;

struct TransportState {
  std::mutex mutex;
  std::optional<std::string> cachedAddress;                 // guarded by mutex
  std::shared_ptr<qkl::HttpClient> client;                   // guarded by mutex
  std::function<std::shared_ptr<qkl::HttpClient>()> factory;  // guarded by mutex
  qkl::UserDefaults* defaults = nullptr;                     // guarded by mutex
};

TransportState& state() {
  static auto* s = new TransportState();  // process lifetime: completions may run during exit
  return *s;
}

qkl::UserDefaults& defaults() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.defaults != nullptr ? *s.defaults : qkl::UserDefaults::standardUserDefaults();
}

std::shared_ptr<qkl::HttpClient> httpClient() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.client) s.client = s.factory ? s.factory() : std::make_shared<qkl::CurlHttpClient>();
  return s.client;
}

void dropCachedAddress() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.cachedAddress.reset();
}

// Runs the post's completion steps: 502 as an error, the address list's bookkeeping, deciphering.
void finish(const qkl::HttpResponse& response, std::optional<qkl::Error> error, const QKLThriftCompletion& completion) {
  if (!error && response.statusCode == kBadGatewayStatus) {
    error = qkl::Error{response.host, kBadGatewayStatus, "网关错误", {{kLocalizedFailureReasonKey, "网关错误"}}};
  }
  if (!defaults().boolForKey("use_development_server")) {
    auto addresses = QNServerAddressManager::sharedInstance();
    if (error) {
      dropCachedAddress();
      addresses->increaseFailTime();
    } else {
      addresses->clearFailTime();
    }
  }
  std::optional<std::string> data;
  if (!response.body.empty()) {
    if (auto key = QKLMessageCipher::shared3DESKey()) {
      if (auto plain = QKLMessageCipher::ECB3DESDecryptByKey(response.body, *key)) data = qkl::toString(*plain);
    }
  }
  completion(std::move(data), std::move(error));
}

class DataTask final : public QKLThriftDataTask, public std::enable_shared_from_this<DataTask> {
 public:
  DataTask(qkl::HttpRequest request, std::optional<qkl::Error> failure, QKLThriftCompletion completion)
      : request_(std::move(request)), failure_(std::move(failure)), completion_(std::move(completion)) {}

  void resume() override {
    std::unique_lock lock(mutex_);
    if (started_ || ended_) return;
    started_ = true;
    if (failure_) {
      ended_ = true;
      lock.unlock();
      post([completion = completion_, error = *failure_] { completion(std::nullopt, error); });
      return;
    }
    client_ = httpClient();
    auto completion = completion_;
    // Started once, so the request (the enciphered body above all) moves on instead of copying.
    qkl::HttpRequest request = std::move(request_);
    lock.unlock();
    auto task = client_->send(std::move(request), QKLThriftURLSession::callbackQueue(),
                              [completion](qkl::HttpResponse response, std::optional<qkl::Error> error) {
                                finish(response, std::move(error), completion);
                              });
    lock.lock();
    task_ = task;
    if (cancelled_) {
      lock.unlock();
      task->cancel();
    }
  }

  void cancel() override {
    std::unique_lock lock(mutex_);
    cancelled_ = true;
    if (!started_ && !ended_) {
      ended_ = true;
      lock.unlock();
      // Never posted: it still counts as a failed post.
      qkl::Error error{qkl::kURLErrorDomain, qkl::kURLErrorCancelled, "cancelled", {}};
      post([completion = completion_, error] { finish(qkl::HttpResponse{}, error, completion); });
      return;
    }
    auto task = task_;
    lock.unlock();
    if (task) task->cancel();
  }

 private:
  static void post(std::function<void()> work) { QKLThriftURLSession::callbackQueue().post(std::move(work)); }

  qkl::HttpRequest request_;  // guarded by mutex_; moved out when started
  const std::optional<qkl::Error> failure_;
  const QKLThriftCompletion completion_;

  std::mutex mutex_;
  bool started_ = false;                      // guarded by mutex_
  bool ended_ = false;                        // guarded by mutex_
  bool cancelled_ = false;                    // guarded by mutex_
  std::shared_ptr<qkl::HttpClient> client_;   // guarded by mutex_; keeps the client alive
  std::shared_ptr<qkl::HttpTask> task_;       // guarded by mutex_
};

}  // namespace

std::shared_ptr<QKLThriftDataTask> QKLThriftURLSession::dataTaskWithBody(std::string body, double timeout,
                                                                        QKLThriftCompletion completion) {
  loadServerConfig();
  qkl::HttpRequest request;
  request.method = qkl::HttpMethod::kPost;
  request.url = serverAddress().value_or("");
  request.timeout = std::chrono::milliseconds(static_cast<int64_t>(std::llround(timeout * 1000.0)));
  std::optional<qkl::Error> failure;
  std::optional<qkl::Bytes> enciphered;
  if (auto key = QKLMessageCipher::shared3DESKey()) enciphered = QKLMessageCipher::ECB3DESEncryptByKey(qkl::byteView(body), *key);
  if (enciphered) {
    request.body = std::move(*enciphered);
  } else {
    failure = errorWithCode(kEncipherFailedCode, std::string("请求加密失败"));
  }
  return std::make_shared<DataTask>(std::move(request), std::move(failure), std::move(completion));
}

void QKLThriftURLSession::loadServerConfig() {
  auto& s = state();
  std::unique_lock lock(s.mutex);
  if (s.cachedAddress) return;
  lock.unlock();
  std::string address = QNServerAddressManager::sharedInstance()->getServerAddress();
  lock.lock();
  if (s.cachedAddress) return;
  s.cachedAddress = address;
  lock.unlock();
  QKL_LOG_INFO("当前使用服务器为:{}", address);
}

std::optional<std::string> QKLThriftURLSession::serverAddress() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.cachedAddress;
}

void QKLThriftURLSession::cancellAllThriftTasks() {
  std::shared_ptr<qkl::HttpClient> client;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    client = std::move(s.client);
    s.client.reset();
  }
  if (client) client->cancelAll();
}

bool QKLThriftURLSession::isUseProductionServer() { return !defaults().boolForKey("use_development_server"); }

std::string QKLThriftURLSession::getDevServerAddress() {
  auto& d = defaults();
  std::string ip = d.stringForKey("server_ip").value_or("");
  int64_t port = d.integerForKey("server_port");
  const std::string customIp = d.stringForKey("custom_ip").value_or("");
  const int64_t customPort = d.integerForKey("custom_port");
  if (customPort > 0 && !customIp.empty()) {
    ip = customIp;
    port = customPort;
  }
  return "http://" + ip + ":" + std::to_string(port);
}

qkl::Executor& QKLThriftURLSession::callbackQueue() {
  static auto* queue = new qkl::SerialQueue("qkl.thrift.callback");  // process lifetime
  return *queue;
}

void QKLThriftURLSession::setHttpClientFactory(std::function<std::shared_ptr<qkl::HttpClient>()> factory) {
  cancellAllThriftTasks();
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.factory = std::move(factory);
  s.cachedAddress.reset();
}

void QKLThriftURLSession::setUserDefaults(qkl::UserDefaults* defaults) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.defaults = defaults;
  s.cachedAddress.reset();
}

void QKLThriftURLSession::resetForTesting() {
  cancellAllThriftTasks();
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.cachedAddress.reset();
}
