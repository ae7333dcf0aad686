// Round trip of one GetClassListReq on loopback: the whole session road (header, envelope,
// fingerprint, cipher, curl on the I/O thread, callback queue, decoding, delivery on the main
// queue) against one reused curl handle on the calling thread that enciphers the same request
// bytes, posts them, deciphers the reply and decodes its envelope. Both do the same cipher work
// per round trip and talk to the same in-process development server over one kept-alive
// connection; logging is at warning level for both, as the client's release logging is. What
// the bare side leaves out is the session's own work (a fresh header and envelope, the
// fingerprint, decoding the reply's body) and its three thread hops (to the I/O thread, to the
// callback queue, to the main queue).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "MessageServer.h"
#include "foundation/Log.h"
#include "foundation/SerialQueue.h"
#include "platform/CurlHttpClient.h"
#include "platform/Crypto.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "transport/QKLMessageCipher.h"
#include "transport/QKLThriftSession.h"
#include "transport/QKLThriftURLSession.h"
#include "transport/QNServerAddressManager.h"

namespace {

// The benchmark thread as the client's main thread: it sleeps until a task is posted and runs it,
// as the application's event loop does. Every other thread posts to it.
class LoopMainQueue final : public qkl::MainQueue {
 public:
  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }
  void postAfter(Duration, std::function<void()> task) override { post(std::move(task)); }
  bool isMainThread() const override { return std::this_thread::get_id() == owner_; }

  // Runs posted tasks on the calling thread until `done` turns true.
  void runUntil(const bool& done) {
    owner_ = std::this_thread::get_id();
    while (!done) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  std::thread::id owner_ = std::this_thread::get_id();
};

class BenchAccount final : public QKLSessionAccount {
 public:
  std::optional<QKLSessionCredentials> cookie;
  std::optional<QKLSessionCredentials> currentCredentials() override { return cookie; }
  std::string loginAccountName() override { return "teacher_wang"; }
  std::optional<std::string> deviceIdentifier() override { return "bench-device"; }
  void sessionGranted(const QKLSessionCredentials& granted) override { cookie = granted; }
  void sessionUserRenamed(int64_t, const std::string&) override {}
  void loginUserInvalidated() override {}
  void signOutAfterInvalidSession() override {}
};

struct World {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "qkl_transport_bench";
  std::shared_ptr<LoopMainQueue> main = std::make_shared<LoopMainQueue>();
  std::shared_ptr<qkl::UserDefaults> defaults;
  std::unique_ptr<QKLThriftSession> session;
  std::unique_ptr<qkl::devserver::MessageServer> server;
  std::shared_ptr<BenchAccount> account = std::make_shared<BenchAccount>();
  std::string address;

  World() {
    qkl::resetLogging(spdlog::level::warn);
    std::filesystem::create_directories(dir);
    qkl::MainQueue::setCurrent(main);
    defaults = std::make_shared<qkl::UserDefaults>(dir / "defaults.json");
    qkl::devserver::MessageServer::Options options;
    options.bodyKey = qkl::devserver::MessageServer::bodyKeyFromBundle().value_or("");
    server = std::make_unique<qkl::devserver::MessageServer>(options);
    address = "http://127.0.0.1:" + std::to_string(server->listen());
    QKLThriftURLSession::Environment post;
    post.userDefaults = defaults;
    post.addresses = std::make_shared<QNServerAddressManager>(std::vector{address}, *defaults);
    post.bodyKey = QKLMessageCipher::shared3DESKey();
    QKLThriftSession::Environment environment;
    environment.urlSession = std::make_shared<QKLThriftURLSession>(std::move(post));
    environment.account = account;
    session = std::make_unique<QKLThriftSession>(std::move(environment));
    auto login = std::make_shared<QKLLoginReq>();
    login->setUserName("teacher_wang");
    login->setPassword("demo123");
    roundTrip(login);
  }

  // One subscription from the main thread, running the main loop until it ends there.
  bool roundTrip(std::shared_ptr<qkl::ProtocolStruct> request) {
    bool ended = false;
    bool succeeded = false;
    session->sendHttpRequest(request).subscribe([](const auto&) {}, [&](const qkl::Error&) { ended = true; },
                                                         [&] { ended = succeeded = true; });
    main->runUntil(ended);
    return succeeded;
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

void BM_SessionRoundTrip(benchmark::State& state) {
  World& w = world();
  auto request = std::make_shared<QKLGetClassListReq>();
  for (auto _ : state) {
    if (!w.roundTrip(request)) state.SkipWithError("request failed");
  }
}
BENCHMARK(BM_SessionRoundTrip)->UseRealTime();

// Per iteration: encipher the request bytes (encoded once, outside the loop), post them on a
// reused handle, decipher and decode the reply. The session must encipher each request, so the
// bare side does too.
void BM_RawCurlPost(benchmark::State& state) {
  World& w = world();
  const std::string plain = w.session->createRequest(QKLGetClassListReq())->encode();
  const auto key = *QKLMessageCipher::shared3DESKey();
  CURL* curl = curl_easy_init();
  std::string reply;
  curl_easy_setopt(curl, CURLOPT_URL, w.address.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  for (auto _ : state) {
    const auto body = qkl::tripleDesEncrypt(qkl::byteView(plain), key);
    if (!body) state.SkipWithError("request does not encipher");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    reply.clear();
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("post failed");
    auto deciphered = qkl::tripleDesDecrypt(qkl::byteView(reply), key);
    if (!deciphered) state.SkipWithError("reply does not decipher");
    QKLResponse response;
    response.decode(qkl::toString(*deciphered));
    benchmark::DoNotOptimize(response);
  }
  state.counters["request_bytes"] = static_cast<double>(plain.size());
  state.counters["reply_bytes"] = static_cast<double>(reply.size());
  curl_easy_cleanup(curl);
}
BENCHMARK(BM_RawCurlPost)->UseRealTime();

// The platform HTTP client alone with the same bytes, its completion on a serial queue: what the
// session's post costs before any of the session's own work.
void BM_HttpClientPost(benchmark::State& state) {
  World& w = world();
  auto envelope = w.session->createRequest(QKLGetClassListReq());
  const auto key = *QKLMessageCipher::shared3DESKey();
  const auto body = *qkl::tripleDesEncrypt(qkl::byteView(envelope->encode()), key);
  qkl::CurlHttpClient client;
  qkl::SerialQueue queue("bench.callback");
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    client.post(w.address, body, {}, std::chrono::seconds(30), queue, [&](qkl::HttpResponse, std::optional<qkl::Error>) {
      std::lock_guard lock(mutex);
      done = true;
      cv.notify_one();
    });
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done; });
  }
}
BENCHMARK(BM_HttpClientPost)->UseRealTime();

// The floor the session's hops put under it: a task from the main queue to a serial queue and
// back, two of the three thread wake-ups a session round trip pays on top of the bare post.
void BM_QueueHops(benchmark::State& state) {
  World& w = world();
  qkl::SerialQueue queue("bench.hop");
  for (auto _ : state) {
    bool done = false;
    queue.post([&] { w.main->post([&] { done = true; }); });
    w.main->runUntil(done);
  }
}
BENCHMARK(BM_QueueHops)->UseRealTime();

}  // namespace
