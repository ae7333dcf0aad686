#include "transport/QKLThriftURLSession.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <tuple>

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

}  // namespace

struct QKLThriftURLSession::State {
  explicit State(Environment e) : environment(std::move(e)) {}

  qkl::UserDefaults& defaults() const { return *environment.userDefaults; }

  // The HTTP client and the queue its completions run on: its own I/O thread when it has one,
  // so a reply is handled where it arrived, else the process's callback queue.
  std::pair<std::shared_ptr<qkl::HttpClient>, qkl::Executor*> httpClient() {
    std::lock_guard lock(mutex);
    if (!client) {
      client = environment.httpClientFactory ? environment.httpClientFactory() : std::make_shared<qkl::CurlHttpClient>();
    }
    qkl::Executor* queue = client->ioQueue();
    return {client, queue != nullptr ? queue : &QKLThriftURLSession::callbackQueue()};
  }

  void dropCachedAddress() {
    std::lock_guard lock(mutex);
    cachedAddress.reset();
  }

  // The cached address, cached first when there is none.
  std::string loadServerConfig() {
    std::unique_lock lock(mutex);
    if (cachedAddress) return *cachedAddress;
    lock.unlock();
    std::string address = environment.addresses->getServerAddress();
    lock.lock();
    if (cachedAddress) return *cachedAddress;
    cachedAddress = address;
    lock.unlock();
    QKL_LOG_INFO("当前使用服务器为:{}", address);
    return address;
  }

  // Runs the post's completion steps: 502 as an error, the address list's bookkeeping, deciphering.
  void finish(const qkl::HttpResponse& response, std::optional<qkl::Error> error, const QKLThriftCompletion& completion) {
    if (!error && response.statusCode == kBadGatewayStatus) {
      error = qkl::Error{response.host, kBadGatewayStatus, "网关错误", {{kLocalizedFailureReasonKey, "网关错误"}}};
    }
    if (!defaults().boolForKey("use_development_server")) {
      if (error) {
        dropCachedAddress();
        environment.addresses->increaseFailTime();
      } else {
        environment.addresses->clearFailTime();
      }
    }
    std::optional<std::string> data;
    if (!response.body.empty() && environment.bodyKey) {
      if (auto plain = QKLMessageCipher::ECB3DESDecryptByKey(response.body, *environment.bodyKey)) data = qkl::toString(*plain);
    }
    completion(std::move(data), std::move(error));
  }

  const Environment environment;
  std::mutex mutex;
  std::optional<std::string> cachedAddress;  // guarded by mutex
  std::shared_ptr<qkl::HttpClient> client;   // guarded by mutex
};

namespace {

class DataTask final : public QKLThriftDataTask, public std::enable_shared_from_this<DataTask> {
 public:
  using State = QKLThriftURLSession::State;

  DataTask(std::shared_ptr<State> state, qkl::HttpRequest request, std::optional<qkl::Error> failure,
           QKLThriftCompletion completion)
      : state_(std::move(state)), request_(std::move(request)), failure_(std::move(failure)),
        completion_(std::move(completion)) {}

  void resume() override {
    std::unique_lock lock(mutex_);
    if (started_ || ended_) return;
    started_ = true;
    qkl::Executor* queue = nullptr;
    std::tie(client_, queue) = state_->httpClient();
    if (failure_) {
      ended_ = true;
      lock.unlock();
      queue->post([completion = completion_, error = *failure_] { completion(std::nullopt, error); });
      return;
    }
    auto completion = completion_;
    // Started once, so the request (the enciphered body above all) moves on instead of copying.
    qkl::HttpRequest request = std::move(request_);
    lock.unlock();
    auto task = client_->send(std::move(request), *queue,
                              [state = state_, completion](qkl::HttpResponse response, std::optional<qkl::Error> error) {
                                state->finish(response, std::move(error), completion);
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
      auto [client, queue] = state_->httpClient();
      queue->post([state = state_, completion = completion_, error, client = client] {
        state->finish(qkl::HttpResponse{}, error, completion);
      });
      return;
    }
    auto task = task_;
    lock.unlock();
    if (task) task->cancel();
  }

 private:
  const std::shared_ptr<State> state_;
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

QKLThriftURLSession::QKLThriftURLSession(Environment environment)
    : state_(std::make_shared<State>(std::move(environment))) {}

QKLThriftURLSession::~QKLThriftURLSession() { cancellAllThriftTasks(); }

std::shared_ptr<QKLThriftDataTask> QKLThriftURLSession::dataTaskWithBody(std::string body, double timeout,
                                                                        QKLThriftCompletion completion) {
  qkl::HttpRequest request;
  request.method = qkl::HttpMethod::kPost;
  // Cached and read in one step, so a failure dropping the address in between cannot leave
  // this post without one.
  request.url = state_->loadServerConfig();
  request.timeout = std::chrono::milliseconds(static_cast<int64_t>(std::llround(timeout * 1000.0)));
  request.acceptCompressed = false;
  std::optional<qkl::Error> failure;
  std::optional<qkl::Bytes> enciphered;
  if (const auto& key = state_->environment.bodyKey) enciphered = QKLMessageCipher::ECB3DESEncryptByKey(qkl::byteView(body), *key);
  if (enciphered) {
    request.body = std::move(*enciphered);
  } else {
    failure = errorWithCode(kEncipherFailedCode, std::string("请求加密失败"));
  }
  return std::make_shared<DataTask>(state_, std::move(request), std::move(failure), std::move(completion));
}

void QKLThriftURLSession::loadServerConfig() { state_->loadServerConfig(); }

std::optional<std::string> QKLThriftURLSession::serverAddress() const {
  std::lock_guard lock(state_->mutex);
  return state_->cachedAddress;
}

void QKLThriftURLSession::cancellAllThriftTasks() {
  std::shared_ptr<qkl::HttpClient> client;
  {
    std::lock_guard lock(state_->mutex);
    client = state_->client;
    // A client that runs completions on its own thread stays, so that replies keep being handled
    // on one thread in order; its tasks end all the same.
    if (client && client->ioQueue() == nullptr) state_->client.reset();
  }
  if (client) client->cancelAll();
}

bool QKLThriftURLSession::isUseProductionServer() const { return !state_->defaults().boolForKey("use_development_server"); }

std::string QKLThriftURLSession::getDevServerAddress() const {
  auto& d = state_->defaults();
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
