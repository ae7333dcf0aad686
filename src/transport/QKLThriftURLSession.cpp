#include "transport/QKLThriftURLSession.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <tuple>
#include <utility>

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
// The longest a session being destroyed waits for its cancelled posts to end.
constexpr std::chrono::seconds kLongestDrain{5};

// Read for every reply: made once rather than per lookup.
const std::string& developmentServerKey() {
  // Never destroyed: a reply handled on an HTTP client's thread may still read it while the
  // program ends.
  static const std::string* const key = new std::string("use_development_server");
  return *key;
}

qkl::Error encipherFailure() { return errorWithCode(kEncipherFailedCode, std::string("请求加密失败")); }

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
    if (!defaults().boolForKey(developmentServerKey())) {
      if (error) {
        dropCachedAddress();
        environment.addresses->increaseFailTime();
      } else {
        environment.addresses->clearFailTime();
      }
    }
    std::optional<std::string> data;
    if (!response.body.empty() && environment.bodyKey) {
      data = QKLMessageCipher::ECB3DESDecryptTextByKey(response.body, *environment.bodyKey);
    }
    completion(std::move(data), std::move(error));
  }

  const Environment environment;
  // Counts cancellAllThriftTasks() calls: a task resumed before one of them that has not reached
  // the HTTP client yet ends cancelled too.
  std::atomic<uint64_t> cancelRound{0};
  std::mutex mutex;
  std::optional<std::string> cachedAddress;  // guarded by mutex
  std::shared_ptr<qkl::HttpClient> client;   // guarded by mutex

  // Posts resumed and not yet ended. A cancelled post that had just reached the HTTP client ends
  // with a completion queued after any marker posted behind the cancellation: waiting for the
  // marker alone would miss it.
  void postStarted() {
    std::lock_guard lock(liveMutex);
    ++live;
  }
  void postEnded() {
    {
      std::lock_guard lock(liveMutex);
      --live;
    }
    liveEnded.notify_all();
  }
  std::mutex liveMutex;
  std::condition_variable liveEnded;
  int64_t live = 0;  // guarded by liveMutex
};

namespace {

class DataTask final : public QKLThriftDataTask, public std::enable_shared_from_this<DataTask> {
 public:
  using State = QKLThriftURLSession::State;

  // `request` comes without its body: `plain`, or what `make` builds, is enciphered when the post
  // starts. With `failure` the task never posts and ends with it.
  DataTask(std::shared_ptr<State> state, qkl::HttpRequest request, std::string plain, QKLThriftBodyMaker make,
           std::optional<qkl::Error> failure, QKLThriftCompletion completion)
      : state_(std::move(state)), request_(std::move(request)), plain_(std::move(plain)), make_(std::move(make)),
        failure_(std::move(failure)), completion_(std::move(completion)) {}

  ~DataTask() override {
    if (counted_) state_->postEnded();
  }

  void resume() override {
    std::unique_lock lock(mutex_);
    if (started_ || ended_) return;
    started_ = true;
    counted_ = true;
    state_->postStarted();
    qkl::Executor* queue = nullptr;
    std::tie(client_, queue) = state_->httpClient();
    if (failure_) {
      ended_ = true;
      lock.unlock();
      queue->post([completion = completion_, error = *failure_] { completion(std::nullopt, error); });
      release();
      return;
    }
    const bool ownThread = client_->ioQueue() != nullptr;
    cancelRound_ = state_->cancelRound.load();
    lock.unlock();
    if (!ownThread) {
      start(*queue);
      return;
    }
    // A client with an I/O thread of its own gets the whole exchange there, enciphering included:
    // the caller (the main thread, mostly) only hands the body over. The queue travels in the task,
    // so the posted closure is small enough to need no allocation of its own.
    queue_ = queue;
    queue->post([self = shared_from_this()] { self->start(*self->queue_); });
  }

  void cancel() override {
    std::unique_lock lock(mutex_);
    cancelled_ = true;
    if (!started_ && !ended_) {
      ended_ = true;
      lock.unlock();
      // Never posted: it still counts as a failed post.
      auto [client, queue] = state_->httpClient();
      queue->post([state = state_, completion = completion_, client = client] {
        state->finish(qkl::HttpResponse{}, cancelledError(), completion);
      });
      release();
      return;
    }
    auto task = task_;
    lock.unlock();
    if (task) task->cancel();
  }

 private:
  static qkl::Error cancelledError() { return qkl::Error{qkl::kURLErrorDomain, qkl::kURLErrorCancelled, "cancelled", {}}; }

  // Enciphers the body and hands the post to the HTTP client, whose completion runs on `queue`.
  // Runs once, after resume(); a task cancelled in between ends as a cancelled post on `queue`.
  void start(qkl::Executor& queue) {
    std::unique_lock lock(mutex_);
    if (cancelled_ || cancelledByRound()) {
      ended_ = true;
      lock.unlock();
      // On the client's own thread already, it ends here: a session being torn down waits for
      // that thread's queue to drain, and a post queued behind its marker would be dropped with
      // the completion (and what the caller's subscription holds) never run or released.
      endOn(queue, [state = state_, completion = completion_] {
        state->finish(qkl::HttpResponse{}, cancelledError(), completion);
      });
      release();
      return;
    }
    // Started once, so the request and its body move on instead of copying.
    qkl::HttpRequest request = std::move(request_);
    std::string plain = std::move(plain_);
    QKLThriftBodyMaker make = std::move(make_);
    auto client = client_;
    lock.unlock();
    if (make) {
      std::optional<std::string> made = make();
      make = nullptr;
      if (!made) {
        release();
        return;
      }
      plain = std::move(*made);
    }
    auto enciphered = QKLMessageCipher::ECB3DESEncryptByKey(qkl::byteView(plain), *state_->environment.bodyKey);
    if (!enciphered) {
      {
        std::lock_guard ended(mutex_);
        ended_ = true;
      }
      endOn(queue, [completion = completion_] { completion(std::nullopt, encipherFailure()); });
      release();
      return;
    }
    request.body = std::move(*enciphered);
    auto task = client->send(std::move(request), queue,
                             [state = state_, completion = completion_, self = weak_from_this()](
                                 qkl::HttpResponse response, std::optional<qkl::Error> error) {
                               state->finish(response, std::move(error), completion);
                               if (auto task = self.lock()) task->release();
                             });
    lock.lock();
    task_ = task;
    // A cancellation of every task may have come between the check above and the send.
    if (cancelled_ || cancelledByRound()) {
      lock.unlock();
      task->cancel();
    }
  }

  // Runs `work` now when this is `queue`'s thread, else posts it there.
  template <typename F>
  static void endOn(qkl::Executor& queue, F work) {
    if (queue.isCurrent()) {
      work();
    } else {
      queue.post(std::move(work));
    }
  }

  // Lets go of the exchange once it ended: the HTTP task, the client, the completion and the body
  // maker (with what the reply's handler kept) end on the queue that handled the reply, while the
  // caller's thread takes the outcome, instead of later on that thread. Whatever the caller holds
  // of this task (its subscription) then holds nothing of the exchange: a post that ended before
  // it went out keeps no body maker that leads back to the caller.
  void release() {
    std::shared_ptr<qkl::HttpTask> task;
    std::shared_ptr<qkl::HttpClient> client;
    QKLThriftCompletion completion;
    QKLThriftBodyMaker make;
    qkl::HttpRequest request;
    std::string plain;
    std::lock_guard lock(mutex_);
    ended_ = true;
    task.swap(task_);
    client.swap(client_);
    completion.swap(completion_);
    make.swap(make_);
    std::swap(request, request_);
    plain.swap(plain_);
    if (std::exchange(counted_, false)) state_->postEnded();
  }

  // True once cancellAllThriftTasks() was called after resume(). REQUIRES: mutex_ is held.
  bool cancelledByRound() const { return state_->cancelRound.load() != cancelRound_; }

  const std::shared_ptr<State> state_;
  qkl::HttpRequest request_;  // guarded by mutex_; moved out when started
  std::string plain_;         // guarded by mutex_; moved out when started
  QKLThriftBodyMaker make_;   // guarded by mutex_; moved out when started
  const std::optional<qkl::Error> failure_;
  // Read before the post goes out; released under mutex_ by release() once the post ended.
  QKLThriftCompletion completion_;

  std::mutex mutex_;
  bool started_ = false;                      // guarded by mutex_
  bool ended_ = false;                        // guarded by mutex_
  bool cancelled_ = false;                    // guarded by mutex_
  uint64_t cancelRound_ = 0;                  // guarded by mutex_; the session's round at resume()
  bool counted_ = false;                      // guarded by mutex_; in the session's live posts
  std::shared_ptr<qkl::HttpClient> client_;   // guarded by mutex_; keeps the client alive
  std::shared_ptr<qkl::HttpTask> task_;       // guarded by mutex_
  qkl::Executor* queue_ = nullptr;            // the client's I/O queue; set before start() is posted there
};

}  // namespace

QKLThriftURLSession::QKLThriftURLSession(Environment environment)
    : state_(std::make_shared<State>(std::move(environment))) {}

QKLThriftURLSession::~QKLThriftURLSession() {
  cancellAllThriftTasks();
  // The cancelled posts end on the HTTP client's I/O thread: nothing of the session (the address
  // list's bookkeeping, the callers' completions) runs after it is gone.
  waitForEndedPosts();
}

void QKLThriftURLSession::waitForEndedPosts() {
  std::shared_ptr<qkl::HttpClient> client;
  {
    std::lock_guard lock(state_->mutex);
    client = state_->client;
  }
  qkl::Executor* queue = client ? client->ioQueue() : nullptr;
  if (queue == nullptr || queue->isCurrent()) return;
  const auto deadline = std::chrono::steady_clock::now() + kLongestDrain;
  auto drained = std::make_shared<std::promise<void>>();
  std::future<void> done = drained->get_future();
  queue->post([drained] { drained->set_value(); });  // a closed queue drops it: done at once
  done.wait_until(deadline);
  std::unique_lock lock(state_->liveMutex);
  if (!state_->liveEnded.wait_until(lock, deadline, [this] { return state_->live == 0; })) {
    QKL_LOG_WARNING("{} posts still running after {}s", state_->live, kLongestDrain.count());
  }
}

std::shared_ptr<QKLThriftDataTask> QKLThriftURLSession::dataTaskWithBody(std::string body, double timeout,
                                                                        QKLThriftCompletion completion) {
  return makeTask(std::move(body), nullptr, timeout, std::move(completion));
}

std::shared_ptr<QKLThriftDataTask> QKLThriftURLSession::dataTaskWithBodyMaker(QKLThriftBodyMaker make, double timeout,
                                                                             QKLThriftCompletion completion) {
  return makeTask({}, std::move(make), timeout, std::move(completion));
}

std::shared_ptr<QKLThriftDataTask> QKLThriftURLSession::makeTask(std::string body, QKLThriftBodyMaker make,
                                                                double timeout, QKLThriftCompletion completion) {
  qkl::HttpRequest request;
  request.method = qkl::HttpMethod::kPost;
  // Cached and read in one step, so a failure dropping the address in between cannot leave
  // this post without one.
  request.url = state_->loadServerConfig();
  request.timeout = std::chrono::milliseconds(static_cast<int64_t>(std::llround(timeout * 1000.0)));
  request.acceptCompressed = false;
  // The reply is read for its body alone.
  request.readsHeaders = false;
  std::optional<qkl::Error> failure;
  // Without a key nothing goes out, neither an empty nor a clear body. With one, the body is
  // enciphered when the post starts.
  if (!state_->environment.bodyKey) failure = encipherFailure();
  return std::make_shared<DataTask>(state_, std::move(request), std::move(body), std::move(make), std::move(failure),
                                    std::move(completion));
}

void QKLThriftURLSession::loadServerConfig() { state_->loadServerConfig(); }

std::optional<std::string> QKLThriftURLSession::serverAddress() const {
  std::lock_guard lock(state_->mutex);
  return state_->cachedAddress;
}

void QKLThriftURLSession::cancellAllThriftTasks() {
  // First, so that a task still on its way to the client sees it once there.
  state_->cancelRound.fetch_add(1);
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

bool QKLThriftURLSession::isUseProductionServer() const { return !state_->defaults().boolForKey(developmentServerKey()); }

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
