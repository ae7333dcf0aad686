// Round trip of one GetClassListReq on loopback: the whole session road (the request struct
// encoded on the main thread; header, fingerprint, envelope, cipher, curl, deciphering, decoding
// and reply handling on the I/O thread; delivery on the main queue) against two peers that encipher the same request
// bytes, post them, decipher the reply and decode its envelope and body:
// - BM_BareEasyPost: one reused easy handle on the calling thread, no thread hop at all (a floor
//   no client that must keep its main thread free can reach);
// - BM_WorkerMultiPost: one persistent worker thread with a multi handle on a kept connection,
//   woken by the main thread, that builds a fresh header and envelope and the fingerprint (the
//   session's own calls), enciphers, posts, deciphers, checks the reply's header against the
//   request's and decodes there, and hops back to the main loop once (the fair floor: only the
//   transport differs from the session's road).
// All talk to the same in-process development server over one kept-alive connection; logging is
// at warning level, as the client's release logging is. What the bare peer leaves out is the
// session's own work: a fresh header and envelope, the fingerprint, statistics, the reply checks.
// Each benchmark also runs alone: --benchmark_filter='^BM_BareEasyPost/' and so on, so that one
// process's heap and threads cannot flatter another case. The round trips count the process's
// context switches and CPU time per request beside their times.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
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

// What the whole process (the server's threads included) spends per iteration from its making to
// report(): context switches, which count the thread wake-ups of a request, and CPU time of all
// threads in microseconds.
class ProcessUsage {
 public:
  ProcessUsage() : start_(sample()) {}

  void report(benchmark::State& state) const {
    const Sample end = sample();
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["switches"] = (end.switches - start_.switches) / iterations;
    state.counters["cpu_all_us"] = (end.cpuMicros - start_.cpuMicros) / iterations;
  }

 private:
  struct Sample {
    double switches;
    double cpuMicros;
  };
  static Sample sample() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto micros = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
    return {static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw), micros(usage.ru_utime) + micros(usage.ru_stime)};
  }

  const Sample start_;
};

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The header fields the client's own post sends: the body as plain bytes (not a form, which
// the server would parse) and no wait for "100 Continue".
curl_slist* postHeaders() {
  static curl_slist* list = curl_slist_append(curl_slist_append(nullptr, "Expect:"), "Content-Type: application/octet-stream");
  return list;
}

// What both peers do with a reply: decipher it, decode the envelope and then the body into the
// response struct, as the session does; with the request's header, also the session's check that
// the reply answers that request.
bool decodeReply(const std::string& reply, const qkl::Bytes& key, const QKLHeader* sent = nullptr) {
  auto deciphered = qkl::tripleDesDecrypt(qkl::byteView(reply), key);
  if (!deciphered) return false;
  try {
    QKLResponse response;
    response.decode(qkl::toString(*deciphered));
    if (!response.body()) return false;
    if (sent != nullptr) {
      const auto& header = response.header();
      if (!header || header->requestId() != sent->requestId() || header->requestName() != sent->requestName()) {
        return false;
      }
    }
    QKLGetClassListRsp body;
    body.decode(*response.body());
    benchmark::DoNotOptimize(body);
    return true;
  } catch (const apache::thrift::TException&) {
    return false;
  }
}

// The strongest fair form of a client that keeps its main thread free: one persistent worker
// thread with one multi handle and one easy handle on a kept connection. The main thread hands it
// the request and wakes it; the worker makes the envelope with a fresh header and its fingerprint,
// enciphers, posts, deciphers, checks and decodes the reply, then posts the outcome to the main
// queue: one hop there, one hop back.
class WorkerPoster {
 public:
  WorkerPoster(const std::string& address, qkl::Bytes key, std::shared_ptr<LoopMainQueue> main,
               const QKLThriftSession& session)
      : key_(std::move(key)), main_(std::move(main)), session_(session), multi_(curl_multi_init()),
        easy_(curl_easy_init()) {
    curl_easy_setopt(easy_, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &reply_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, postHeaders());
    thread_ = std::thread([this] { run(); });
  }
  ~WorkerPoster() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_);
  }

  // `done` runs on the main queue with whether the reply decoded. REQUIRES: `request` lives until
  // then.
  void post(const qkl::ProtocolStruct& request, std::function<void(bool)> done) {
    {
      std::lock_guard lock(mutex_);
      job_ = Job{&request, std::move(done)};
    }
    curl_multi_wakeup(multi_);
  }

  // One exchange from the main thread, running the main loop until its outcome is back there:
  // whether the reply decoded.
  bool exchangeFromMain(const qkl::ProtocolStruct& request) {
    bool done = false;
    bool ok = false;
    post(request, [&](bool decoded) {
      ok = decoded;
      done = true;
    });
    main_->runUntil(done);
    return ok;
  }

 private:
  struct Job {
    const qkl::ProtocolStruct* request;
    std::function<void(bool)> done;
  };

  void run() {
    for (;;) {
      std::optional<Job> job;
      {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        job.swap(job_);
      }
      if (!job) {
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        continue;
      }
      const bool ok = exchange(*job->request);
      main_->post([done = std::move(job->done), ok] { done(ok); });
    }
  }

  bool exchange(const qkl::ProtocolStruct& request) {
    const std::shared_ptr<QKLRequest> envelope = session_.createRequest(request);
    benchmark::DoNotOptimize(session_.fpForRequest(*envelope));
    const std::string plain = envelope->encode();
    auto body = qkl::tripleDesEncrypt(qkl::byteView(plain), key_);
    if (!body) return false;
    reply_.clear();
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body->data());
    curl_multi_add_handle(multi_, easy_);
    CURLcode result = CURLE_OK;
    for (bool finished = false; !finished;) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) {
          result = message->data.result;
          finished = true;
        }
      }
      if (!finished) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    curl_multi_remove_handle(multi_, easy_);
    return result == CURLE_OK && decodeReply(reply_, key_, envelope->header().get());
  }

  const qkl::Bytes key_;
  const std::shared_ptr<LoopMainQueue> main_;
  const QKLThriftSession& session_;
  CURLM* const multi_;
  CURL* const easy_;
  std::string reply_;  // worker only
  std::mutex mutex_;
  std::optional<Job> job_;  // guarded by mutex_
  bool stop_ = false;       // guarded by mutex_
  std::thread thread_;
};

// One for the process, so that every run of the benchmark finds its thread and connection up.
WorkerPoster& workerPoster() {
  World& w = world();
  static auto* worker = new WorkerPoster(w.address, *QKLMessageCipher::shared3DESKey(), w.main, *w.session);
  return *worker;
}

void BM_SessionRoundTrip(benchmark::State& state) {
  World& w = world();
  auto request = std::make_shared<QKLGetClassListReq>();
  const ProcessUsage usage;
  for (auto _ : state) {
    if (!w.roundTrip(request)) state.SkipWithError("request failed");
  }
  usage.report(state);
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
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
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

// The bare peer: like BM_RawCurlPost, and the reply's body decoded too.
void BM_BareEasyPost(benchmark::State& state) {
  World& w = world();
  const std::string plain = w.session->createRequest(QKLGetClassListReq())->encode();
  const auto key = *QKLMessageCipher::shared3DESKey();
  CURL* curl = curl_easy_init();
  std::string reply;
  curl_easy_setopt(curl, CURLOPT_URL, w.address.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, postHeaders());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const ProcessUsage usage;
  for (auto _ : state) {
    const auto body = qkl::tripleDesEncrypt(qkl::byteView(plain), key);
    if (!body) state.SkipWithError("request does not encipher");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    reply.clear();
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("post failed");
    if (!decodeReply(reply, key)) state.SkipWithError("reply does not decode");
  }
  usage.report(state);
  curl_easy_cleanup(curl);
}
BENCHMARK(BM_BareEasyPost)->UseRealTime();

// The worker-thread peer: the envelope, the post and the reply's handling on the worker, one hop
// back to the main loop.
void BM_WorkerMultiPost(benchmark::State& state) {
  const QKLGetClassListReq request;
  WorkerPoster& worker = workerPoster();
  const ProcessUsage usage;
  for (auto _ : state) {
    if (!worker.exchangeFromMain(request)) state.SkipWithError("reply does not decode");
  }
  usage.report(state);
}
BENCHMARK(BM_WorkerMultiPost)->UseRealTime();

// Ours and the worker-thread peer taking turns in one process, request by request, each side's
// median reported as a counter (µs). This machine's speed drifts by tens of percent from one
// second to the next; pairs of processes average that out only over many repetitions, while
// turns see the same drift. Who goes first alternates.
void BM_RoundTripTurns(benchmark::State& state) {
  World& w = world();
  auto request = std::make_shared<QKLGetClassListReq>();
  WorkerPoster& worker = workerPoster();
  using Clock = std::chrono::steady_clock;
  auto micros = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  auto ours = [&] {
    const auto start = Clock::now();
    if (!w.roundTrip(request)) state.SkipWithError("request failed");
    return micros(Clock::now() - start);
  };
  auto peer = [&] {
    const auto start = Clock::now();
    if (!worker.exchangeFromMain(*request)) state.SkipWithError("reply does not decode");
    return micros(Clock::now() - start);
  };
  std::vector<double> oursTimes;
  std::vector<double> peerTimes;
  bool oursFirst = true;
  for (auto _ : state) {
    if (oursFirst) {
      oursTimes.push_back(ours());
      peerTimes.push_back(peer());
    } else {
      peerTimes.push_back(peer());
      oursTimes.push_back(ours());
    }
    oursFirst = !oursFirst;
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["ours_us"] = median(oursTimes);
  state.counters["peer_us"] = median(peerTimes);
}
BENCHMARK(BM_RoundTripTurns)->UseRealTime();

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

// The platform HTTP client doing what the worker-thread peer does: hand the request bytes to the
// client's I/O queue, encipher and post there, decipher and decode there too, one hop back to the
// main loop. The gap to BM_WorkerMultiPost is the HTTP client's; the gap from here to
// BM_SessionRoundTrip is the session's own work.
void BM_HttpClientRoundTrip(benchmark::State& state) {
  World& w = world();
  const std::string plain = w.session->createRequest(QKLGetClassListReq())->encode();
  const auto key = *QKLMessageCipher::shared3DESKey();
  static auto* client = new qkl::CurlHttpClient();
  const ProcessUsage usage;
  for (auto _ : state) {
    bool done = false;
    bool ok = false;
    client->ioQueue()->post([&, main = w.main] {
      auto body = qkl::tripleDesEncrypt(qkl::byteView(plain), key);
      if (!body) {
        main->post([&] { done = true; });
        return;
      }
      client->post(w.address, std::move(*body), {}, std::chrono::seconds(30), *client->ioQueue(),
                   [&, main](qkl::HttpResponse response, std::optional<qkl::Error> error) {
                     const bool decoded = !error && decodeReply(qkl::toString(response.body), key);
                     main->post([&, decoded] {
                       ok = decoded;
                       done = true;
                     });
                   });
    });
    w.main->runUntil(done);
    if (!ok) state.SkipWithError("reply does not decode");
  }
  usage.report(state);
}
BENCHMARK(BM_HttpClientRoundTrip)->UseRealTime();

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
