// 1,000 one-to-one texts through a local prosody to a bare libstrophe receiver, sent either by the
// chat's XMPP client or by a bare libstrophe sender:
// - BM_ImClient*: StropheImClient as the program runs it: the texts are made and sent on the
//   main thread (a thread of its own here), each entering the outbox of a message store on disk
//   before it leaves on the connection's I/O thread, which a send wakes at once;
// - BM_BareSender*: one libstrophe connection driven by the sending thread itself, which builds
//   each stanza and writes it at once (xmpp_send, then one turn of the event loop): the floor no
//   client that keeps its main thread free and its outbox safe can reach.
// Both send the same stanza (type chat, id and origin-id a UUID, the body the message's index) to
// the same receiver, which stamps each arrival. "1000" benchmarks take as their time the span from
// the first send to the last arrival; "MedianLatency" ones the median time from a send to its
// arrival; both report messages/s and the 99th-percentile latency as counters. An iteration whose
// receiver misses a message, gets one twice or out of order is an error, not a figure.
// The program starts its own prosody (Debian's), on a free loopback port, for each run.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>
#include <strophe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ImServer.h"
#include "foundation/Log.h"
#include "foundation/ThreadMainQueue.h"
#include "foundation/Uuid.h"
#include "im/ImStanzas.h"
#include "im/StropheImClient.h"
#include "im/xmpp/StropheConnection.h"
#include "storage/OrderedStore.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMessages = 1000;

// The one prosody of this process, with the three users the benchmarks sign in as; stopped when
// the process exits.
qkl::imserver::ImServer& server() {
  static std::unique_ptr<qkl::imserver::ImServer> running = [] {
    qkl::resetLogging(spdlog::level::warn);
    qkl::imserver::ImServer::Options options;
    options.users = {"sender", "baresender", "receiver"};
    std::string error;
    auto made = qkl::imserver::ImServer::start(options, &error);
    if (!made) {
      std::fprintf(stderr, "prosody did not start: %s\n", error.c_str());
      std::exit(1);
    }
    return made;
  }();
  return *running;
}

// A libstrophe connection on the thread that calls its methods; warnings only.
class BareConnection {
 public:
  BareConnection() {
    xmpp_initialize();
    log_ = xmpp_get_default_logger(XMPP_LEVEL_WARN);
    ctx_ = xmpp_ctx_new(nullptr, log_);
  }
  ~BareConnection() {
    if (conn_) {
      if (up_) {
        xmpp_disconnect(conn_);
        for (int i = 0; i < 100 && up_; ++i) xmpp_run_once(ctx_, 10);
      }
      xmpp_conn_release(conn_);
    }
    xmpp_ctx_free(ctx_);
  }

  // Signs in as user@domain/resource and says it is available; false when that fails.
  bool connect(const std::string& user, const std::string& resource) {
    auto& im = server();
    conn_ = xmpp_conn_new(ctx_);
    xmpp_conn_set_flags(conn_, XMPP_CONN_FLAG_DISABLE_TLS | XMPP_CONN_FLAG_DISABLE_SM);
    const std::string jid = user + "@" + im.domain() + "/" + resource;
    xmpp_conn_set_jid(conn_, jid.c_str());
    xmpp_conn_set_pass(conn_, im.password().c_str());
    if (xmpp_connect_client(conn_, "127.0.0.1", im.port(), &BareConnection::onConnection, this) != XMPP_EOK) return false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!up_ && !failed_ && Clock::now() < deadline) xmpp_run_once(ctx_, 10);
    if (!up_) return false;
    xmpp_stanza_t* presence = xmpp_presence_new(ctx_);
    xmpp_send(conn_, presence);
    xmpp_stanza_release(presence);
    xmpp_run_once(ctx_, 0);
    return true;
  }

  xmpp_ctx_t* ctx() const { return ctx_; }
  xmpp_conn_t* conn() const { return conn_; }

 private:
  static void onConnection(xmpp_conn_t*, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* userdata) {
    auto* self = static_cast<BareConnection*>(userdata);
    self->up_ = event == XMPP_CONN_CONNECT;
    if (event != XMPP_CONN_CONNECT) self->failed_ = true;
  }

  xmpp_log_t* log_ = nullptr;
  xmpp_ctx_t* ctx_ = nullptr;
  xmpp_conn_t* conn_ = nullptr;
  bool up_ = false;
  bool failed_ = false;
};

// The receiving end: a bare connection on a thread of its own that stamps each text's arrival by
// the index in its body, and checks that each comes once and in order.
class Receiver {
 public:
  Receiver() {
    std::promise<bool> connected;
    auto up = connected.get_future();
    thread_ = std::thread([this, &connected] {
      BareConnection connection;
      const bool ok = connection.connect("receiver", "bench");
      if (ok) xmpp_handler_add(connection.conn(), &Receiver::onMessage, nullptr, "message", nullptr, this);
      connected.set_value(ok);
      while (ok && !stop_) xmpp_run_once(connection.ctx(), 1);
    });
    if (!up.get()) {
      std::fprintf(stderr, "the receiver could not sign in\n");
      std::exit(1);
    }
  }
  ~Receiver() {
    stop_ = true;
    thread_.join();
  }

  void expect(int count) {
    std::lock_guard lock(mutex_);
    arrivals_.assign(count, Clock::time_point{});
    received_ = 0;
    next_ = 0;
    fault_.clear();
  }
  // Waits for every expected text; the arrival times, or an error.
  bool wait(std::vector<Clock::time_point>* arrivals, std::string* error) {
    std::unique_lock lock(mutex_);
    const bool all = changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      return !fault_.empty() || received_ == static_cast<int>(arrivals_.size());
    });
    if (!fault_.empty()) *error = fault_;
    else if (!all) *error = "only " + std::to_string(received_) + " of " + std::to_string(arrivals_.size()) + " texts arrived";
    *arrivals = arrivals_;
    return error->empty();
  }

 private:
  static int onMessage(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
    const auto now = Clock::now();
    auto* self = static_cast<Receiver*>(userdata);
    char* text = xmpp_message_get_body(stanza);
    if (!text) return 1;
    const int index = std::atoi(text);
    xmpp_free(xmpp_stanza_get_context(stanza), text);
    std::lock_guard lock(self->mutex_);
    if (index != self->next_ || index >= static_cast<int>(self->arrivals_.size())) {
      if (self->fault_.empty()) self->fault_ = "text " + std::to_string(index) + " came where " + std::to_string(self->next_) + " was due";
    } else {
      self->arrivals_[index] = now;
      ++self->next_;
      ++self->received_;
    }
    self->changed_.notify_all();
    return 1;
  }

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Clock::time_point> arrivals_;  // guarded by mutex_
  int received_ = 0;                         // guarded by mutex_
  int next_ = 0;                             // guarded by mutex_
  std::string fault_;                        // guarded by mutex_
};

// Made after the server, so it goes before it at exit.
Receiver& receiver() {
  static auto running = std::make_unique<Receiver>();
  return *running;
}

// CPU seconds prosody has used so far (user and system), read from its pid file and /proc.
double serverCpuSeconds() {
  std::ifstream pidFile(server().folder() / "prosody.pid");
  long pid = 0;
  pidFile >> pid;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  if (pid <= 0 || close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Figures {
  double spanSeconds = 0;
  double medianSeconds = 0;
  double p99Seconds = 0;
};

Figures figuresOf(const std::vector<Clock::time_point>& sent, const std::vector<Clock::time_point>& arrived) {
  std::vector<double> latencies;
  latencies.reserve(sent.size());
  for (size_t i = 0; i < sent.size(); ++i) latencies.push_back(std::chrono::duration<double>(arrived[i] - sent[i]).count());
  std::sort(latencies.begin(), latencies.end());
  Figures figures;
  figures.spanSeconds = std::chrono::duration<double>(arrived.back() - sent.front()).count();
  figures.medianSeconds = latencies[latencies.size() / 2];
  figures.p99Seconds = latencies[latencies.size() * 99 / 100];
  return figures;
}

// Runs the benchmark's iterations with `sendAll` sending the texts 0..999 and stamping each send.
template <class SendAll>
void measure(benchmark::State& state, bool medianAsTime, SendAll sendAll) {
  Receiver& inbox = receiver();
  std::vector<Clock::time_point> sent(kMessages);
  double messages = 0, seconds = 0, p99 = 0;
  const double serverBefore = serverCpuSeconds();
  for (auto _ : state) {
    inbox.expect(kMessages);
    sendAll(sent);
    std::vector<Clock::time_point> arrived;
    std::string error;
    if (!inbox.wait(&arrived, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const Figures figures = figuresOf(sent, arrived);
    state.SetIterationTime(medianAsTime ? figures.medianSeconds : figures.spanSeconds);
    messages += kMessages;
    seconds += figures.spanSeconds;
    p99 = std::max(p99, figures.p99Seconds);
  }
  state.counters["msgs_per_s"] = messages / seconds;
  state.counters["p99_us"] = p99 * 1e6;
  // The server's work per text: a client that makes it do more shows here before in the rate.
  state.counters["server_cpu_us_per_msg"] = (serverCpuSeconds() - serverBefore) * 1e6 / messages;
}

// The chat's client, signed in as "sender" with its message store in a temporary folder.
class OurSender {
 public:
  OurSender() : folder_(std::filesystem::temp_directory_path() / ("qkl-im-bench-" + qkl::uuidString())) {
    auto& im = server();
    previous_ = qkl::MainQueue::setCurrent(queue_);
    qkl::StropheImClient::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = im.port();
    settings.openStream = qkl::makeStropheStream;
    std::filesystem::create_directories(folder_);
    const auto folder = folder_;
    settings.openStore = [folder](const std::string& user) { return OrderedStore::openAt(folder, "IMStore_" + user); };
    std::promise<bool> signedIn;
    auto outcome = signedIn.get_future();
    onMain([&] {
      client_ = qkl::StropheImClient::create(settings);
      client_->registerSDKWithAppKey(im.domain(), std::nullopt, false);
      client_->asyncLogin("sender", im.password(), [&signedIn](const auto&, const std::optional<qkl::ImError>& error) {
        signedIn.set_value(!error);
      });
    });
    if (outcome.wait_for(std::chrono::seconds(20)) != std::future_status::ready || !outcome.get()) {
      std::fprintf(stderr, "the chat client could not sign in\n");
      std::exit(1);
    }
  }
  ~OurSender() {
    onMain([&] {
      client_->logoff(false);
      client_.reset();
    });
    qkl::MainQueue::setCurrent(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void sendAll(std::vector<Clock::time_point>& sent) {
    onMain([&] {
      for (int i = 0; i < kMessages; ++i) {
        auto message = client_->makeMessage("receiver", {qkl::makeTextBody(std::to_string(i))});
        message->messageType = qkl::kImChat;
        sent[i] = Clock::now();
        client_->asyncSendMessage(message);
      }
    });
  }

 private:
  template <class F>
  void onMain(F task) {
    std::promise<void> done;
    queue_->post([&] {
      task();
      done.set_value();
    });
    done.get_future().wait();
  }

  std::filesystem::path folder_;
  std::shared_ptr<qkl::ThreadMainQueue> queue_ = std::make_shared<qkl::ThreadMainQueue>("im.bench.main");
  std::shared_ptr<qkl::MainQueue> previous_;
  std::shared_ptr<qkl::StropheImClient> client_;
};

// The bare sender on the benchmark thread.
class BareSender {
 public:
  BareSender() {
    if (!connection_.connect("baresender", "bench")) {
      std::fprintf(stderr, "the bare sender could not sign in\n");
      std::exit(1);
    }
    to_ = "receiver@" + server().domain();
  }

  void sendAll(std::vector<Clock::time_point>& sent) {
    xmpp_ctx_t* ctx = connection_.ctx();
    for (int i = 0; i < kMessages; ++i) {
      const std::string id = qkl::uuidString();
      sent[i] = Clock::now();
      xmpp_stanza_t* message = xmpp_message_new(ctx, "chat", to_.c_str(), id.c_str());
      xmpp_message_set_body(message, std::to_string(i).c_str());
      xmpp_stanza_t* origin = xmpp_stanza_new(ctx);
      xmpp_stanza_set_name(origin, "origin-id");
      xmpp_stanza_set_ns(origin, qkl::stanzas::kStanzaIdNs);
      xmpp_stanza_set_id(origin, id.c_str());
      xmpp_stanza_add_child(message, origin);
      xmpp_stanza_release(origin);
      xmpp_send(connection_.conn(), message);
      xmpp_stanza_release(message);
      xmpp_run_once(ctx, 0);
    }
    // What the socket did not take yet leaves while the receiver waits.
    while (xmpp_conn_send_queue_len(connection_.conn()) > 0) xmpp_run_once(ctx, 1);
  }

 private:
  BareConnection connection_;
  std::string to_;
};

void BM_ImClient1000(benchmark::State& state) {
  OurSender sender;
  measure(state, false, [&](auto& sent) { sender.sendAll(sent); });
}
void BM_ImClientMedianLatency(benchmark::State& state) {
  OurSender sender;
  measure(state, true, [&](auto& sent) { sender.sendAll(sent); });
}
void BM_BareSender1000(benchmark::State& state) {
  BareSender sender;
  measure(state, false, [&](auto& sent) { sender.sendAll(sent); });
}
void BM_BareSenderMedianLatency(benchmark::State& state) {
  BareSender sender;
  measure(state, true, [&](auto& sent) { sender.sendAll(sent); });
}

BENCHMARK(BM_ImClient1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImClientMedianLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSender1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSenderMedianLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
