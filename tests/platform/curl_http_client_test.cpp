/*
 * Runs CurlHttpClient against a real HTTP or HTTPS server on the loopback interface and checks
 * what each completion receives. A test sends a request with an executor; the client does the
 * transfer on its I/O thread and posts the completion to that executor, where Outcomes records the
 * response, the error and whether it ran in the right place. The test thread then waits on
 * Outcomes. The "/hold" route keeps a transfer open until release(), which lets cancelling,
 * time-outs and destruction be tested mid-flight. The client must be destroyed before the executor
 * is flushed, and both before the recorded outcomes go.
 */
#include "platform/CurlHttpClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/HttpTestSupport.h"

namespace qkl {
namespace {

using namespace std::chrono_literals;
using test::bytesOf;
using test::Outcome;
using test::Outcomes;
using test::WorkerExecutor;

namespace fs = std::filesystem;

// data/http_test_ca.pem signs data/http_test_server.pem (CN localhost, SAN localhost and
// 127.0.0.1); both were made with the openssl command line and the CA's key thrown away.
fs::path dataFile(const std::string& name) {
  // Without the variable the data is looked for beside this source file, by the path it was
  // compiled under.
  if (const char* root = std::getenv("QKL_SOURCE_DIR")) {
    return fs::path(root) / "tests" / "platform" / "data" / name;
  }
  return fs::path(__FILE__).parent_path() / "data" / name;
}

// A missing file reads as an empty string, so a download that left nothing shows up as a content
// mismatch.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A loopback peer on an ephemeral port. "/hold" answers only once release() is called, so
// time-out and cancel tests need no sleeping server.
class LoopbackServer {
 public:
  // The caller supplies the server, so the same routes serve plain HTTP and TLS. All routes are
  // registered before the listening thread starts.
  explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
    // Keeps an idle connection from occupying a server worker for longer than a second.
    server_->set_keep_alive_timeout(1);
    server_->Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // The query picks the status, and the body comes back unchanged whatever the status is.
      res.status = req.has_param("status") ? std::stoi(req.get_param_value("status")) : 200;
      res.set_header("X-Reply", "r1");
      res.set_content(req.body, "application/octet-stream");
    });
    // Reports the request back to the test: method and body in the reply body, the header fields
    // of interest under X-Echo names. The handlers below capture it by copy, as they outlive this
    // constructor.
    auto method = [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Echo-Test", req.get_header_value("X-Test"));
      res.set_header("X-Echo-Type", req.get_header_value("Content-Type"));
      res.set_header("X-Echo-Accept-Encoding", req.has_header("Accept-Encoding") ? "asked" : "none");
      res.set_content(req.method + ":" + req.body, "text/plain");
    };
    server_->Get("/method", [this, method](const httplib::Request& req, httplib::Response& res) {
      // Counts GET and POST arrivals, the two methods the redirect tests use, so a followed
      // redirect cannot go unnoticed.
      ++methodHits_;
      method(req, res);
    });
    server_->Post("/method", [this, method](const httplib::Request& req, httplib::Response& res) {
      ++methodHits_;
      method(req, res);
    });
    server_->Put("/method", method);
    server_->Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://localhost:" + std::to_string(port_) + "/method");
    });
    server_->Post("/redirect307", [this](const httplib::Request&, httplib::Response& res) {
      // Status 307 asks for the same method and body to be repeated at the new address, so
      // following it would send the body a second time.
      res.set_redirect("http://localhost:" + std::to_string(port_) + "/method", 307);
    });
    // "size" zero bytes: with a declared length, chunked without one, or deflated.
    server_->Get("/zeros", [](const httplib::Request& req, httplib::Response& res) {
      size_t size = std::stoul(req.get_param_value("size"));
      if (req.get_param_value("form") == "chunked") {
        // Called again with a growing offset until done(). 262144 bytes take 16 calls of 16 KiB;
        // 262145 take a 17th that writes a single byte.
        res.set_chunked_content_provider("application/octet-stream", [size](size_t offset, httplib::DataSink& sink) {
          static const std::string chunk(16 * 1024, '\0');
          size_t n = std::min(chunk.size(), size - offset);
          if (n > 0) sink.write(chunk.data(), n);
          if (offset + n >= size) sink.done();
          return true;
        });
      } else if (req.get_param_value("form") == "deflate") {
        std::string plain(size, '\0');
        // Starts as the worst-case size for the buffer; compress2 then overwrites it with the size
        // really used.
        uLongf length = compressBound(static_cast<uLong>(plain.size()));
        std::string packed(length, '\0');
        // compress2 writes the zlib format, which is what HTTP means by "deflate".
        compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
                  static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION);
        // Cuts off the unused end of the buffer, which would otherwise be sent as part of the
        // compressed body.
        packed.resize(length);
        res.set_header("Content-Encoding", "deflate");
        res.set_content(packed, "application/octet-stream");
      } else {
        res.set_content(std::string(size, '\0'), "application/octet-stream");
      }
    });
    server_->Get("/file", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("file-bytes", "application/octet-stream");
    });
    // Answers at once if release() has already been called, since open_ never goes back to false.
    // The 10 s limit keeps a test that fails early from blocking the server for good.
    server_->Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, 10s, [&] { return open_; });
      res.set_content("late", "text/plain");
    });
    // Binding before the thread starts makes the port known at once, and the constructor returns
    // only when the server is running.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
  }

  ~LoopbackServer() {
    // Must come first: a handler still waiting in "/hold" would otherwise delay the shutdown by up
    // to 10 s.
    release();
    server_->stop();
    thread_.join();
  }

  void release() {
    // Setting the flag under the mutex means a handler about to wait cannot miss the change.
    std::lock_guard lock(mutex_);
    open_ = true;
    released_.notify_all();
  }

  int port() const { return port_; }
  int methodHits() const { return methodHits_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::atomic<int> methodHits_{0};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
};

// Gives each test its own executor, server and client. The members are declared so that outcomes_,
// which refers to executor_, is destroyed before it.
class CurlHttpClientTest : public ::testing::Test {
 protected:
  CurlHttpClientTest() : server_(std::make_unique<httplib::Server>()) {}

  void TearDown() override {
    // Completions still queued refer to outcomes_; run them before the fixture goes.
    client_.reset();
    // Destroying the client posts cancellations, so the flush has to follow it. The executor's
    // destructor would run queued tasks too, but only after outcomes_ is gone.
    executor_.flush();
    fs::remove_all(folder_);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }

  // Sets the body for every method, GET included, so a test can show that a GET sends none.
  HttpRequest request(HttpMethod method, const std::string& path, std::string body = {}) const {
    return HttpRequest{method, url(path), {}, bytesOf(body), 5s};
  }

  // The transfer ends only by release(), a cancel or its time-out, and the default 5 s is shorter
  // than the server's own 10 s limit. The returned task may be dropped; the request goes on
  // without it.
  std::shared_ptr<HttpTask> hold(std::chrono::milliseconds timeout = 5s) {
    return client_->get(url("/hold"), {}, timeout, executor_, outcomes_.completion());
  }

  // Creates the folder on first use, so tests without files leave nothing on disk.
  fs::path folderFile(const std::string& name) {
    fs::create_directories(folder_);
    return folder_ / name;
  }

  WorkerExecutor executor_;
  Outcomes outcomes_{executor_};
  LoopbackServer server_;
  std::unique_ptr<CurlHttpClient> client_ = std::make_unique<CurlHttpClient>();
  // The process id and the test name together keep tests running in parallel out of each other's
  // files.
  fs::path folder_ = fs::temp_directory_path() /
                     ("qkl_http_test_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(CurlHttpClientTest, StatusAndBodyComeBackAsTheyWereSent) {
  struct Case {
    int status;
    size_t size;
  };
  // An error status is still an answer: 404, 500 and 502 must arrive as responses with no error
  // set. The sizes run from no body at all to 1 MiB.
  for (Case c : {Case{200, 0}, Case{404, 5}, Case{500, 1 << 20}, Case{502, 3}}) {
    SCOPED_TRACE(c.status);
    HttpBytes body(c.size);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7);  // zeros too
    // A recorder for each case, so waitForOne() cannot return the outcome of an earlier one.
    Outcomes outcomes(executor_);
    client_->post(url("/echo?status=" + std::to_string(c.status)), body, {}, 5s, executor_,
                  outcomes.completion());
    Outcome outcome = outcomes.waitForOne();
    // The text after << is evaluated only when the check fails, which is when error holds a value.
    EXPECT_FALSE(outcome.error) << outcome.error->reason;
    EXPECT_TRUE(outcome.onExecutor);
    EXPECT_EQ(outcome.response.statusCode, c.status);
    EXPECT_EQ(outcome.response.body, body);
    // Field names match without regard to case: the server sent X-Reply.
    EXPECT_EQ(outcome.response.header("x-REPLY"), "r1");
    EXPECT_EQ(outcome.response.host, "127.0.0.1");
  }
}

TEST_F(CurlHttpClientTest, MethodBodyAndHeadersReachTheServer) {
  struct Case {
    HttpMethod method;
    bool withHeader;
    const char* expected;
    bool acceptCompressed = true;
  };
  // One after another on the handle kept for the host: nothing of one exchange may linger into
  // the next (method, body, header fields, asking for compression).
  for (Case c : {Case{HttpMethod::kPut, true, "PUT:payload"}, Case{HttpMethod::kGet, true, "GET:"},
                 Case{HttpMethod::kPost, true, "POST:payload", false}, Case{HttpMethod::kPut, false, "PUT:payload"},
                 Case{HttpMethod::kPost, false, "POST:payload", false}, Case{HttpMethod::kGet, false, "GET:"},
                 Case{HttpMethod::kPost, false, "POST:payload"}}) {
    SCOPED_TRACE(std::string(c.expected) + (c.withHeader ? " with a header" : "") +
                 (c.acceptCompressed ? "" : " without compression"));
    HttpRequest req = request(c.method, "/method", "payload");
    if (c.withHeader) req.headers = {{"X-Test", "t-1"}};
    req.acceptCompressed = c.acceptCompressed;
    Outcomes outcomes(executor_);
    client_->send(req, executor_, outcomes.completion());
    Outcome outcome = outcomes.waitForOne();
    ASSERT_FALSE(outcome.error) << outcome.error->reason;
    EXPECT_EQ(outcome.body(), c.expected);
    // The server sends X-Echo-Test every time, so an empty value means that no X-Test reached it,
    // even right after an exchange that had one.
    EXPECT_EQ(outcome.response.header("X-Echo-Test"), c.withHeader ? "t-1" : "");
    // The test sets no Content-Type itself, so the value on PUT and POST is supplied by the
    // client.
    EXPECT_EQ(outcome.response.header("X-Echo-Type"),
              c.method == HttpMethod::kGet ? "" : "application/octet-stream");
    EXPECT_EQ(outcome.response.header("X-Echo-Accept-Encoding"), c.acceptCompressed ? "asked" : "none");
  }
}

TEST_F(CurlHttpClientTest, HeaderFieldsAreKeptUnlessTheCallerReadsNone) {
  // Alternating on the handle kept for the host: the choice of one exchange must not carry over.
  for (bool reads : {false, true, false}) {
    SCOPED_TRACE(reads ? "reads headers" : "reads no headers");
    HttpRequest req = request(HttpMethod::kPost, "/echo?status=404", "payload");
    req.readsHeaders = reads;
    Outcomes outcomes(executor_);
    client_->send(req, executor_, outcomes.completion());
    Outcome outcome = outcomes.waitForOne();
    ASSERT_FALSE(outcome.error) << outcome.error->reason;
    EXPECT_EQ(outcome.response.statusCode, 404);
    EXPECT_EQ(outcome.body(), "payload");
    // Address, host, status and body must be filled in either way; only the header fields depend
    // on readsHeaders.
    EXPECT_EQ(outcome.response.url, url("/echo?status=404"));
    EXPECT_EQ(outcome.response.host, "127.0.0.1");
    if (reads) {
      EXPECT_EQ(outcome.response.header("X-Reply"), "r1");
      EXPECT_EQ(outcome.response.header("Content-Type"), "application/octet-stream");
    } else {
      EXPECT_THAT(outcome.response.headers, ::testing::IsEmpty());
    }
  }
}

TEST_F(CurlHttpClientTest, IoQueueRunsCompletionsOnTheIoThreadAndDrainsBeforeTheClientGoes) {
  Executor& io = *client_->ioQueue();
  // Bound to the I/O queue, so onExecutor now tells whether a completion ran on the I/O thread.
  Outcomes onIo(io);
  client_->send(request(HttpMethod::kGet, "/method"), io, onIo.completion());
  Outcome outcome = onIo.waitForOne();
  ASSERT_FALSE(outcome.error) << outcome.error->reason;
  EXPECT_EQ(outcome.body(), "GET:");
  EXPECT_TRUE(outcome.onExecutor) << "the completion ran off the I/O thread";
  EXPECT_FALSE(io.isCurrent());

  // A transfer still running when the client goes: its cancellation runs before destruction ends.
  std::atomic<int> ran{0};
  client_->get(url("/hold"), {}, 5s, io, onIo.completion());
  io.post([&] { ++ran; });
  // Nothing waits after this line: the posted task and the cancellation must both have run by the
  // time the destructor returns.
  client_.reset();
  EXPECT_EQ(ran.load(), 1);
  ASSERT_EQ(onIo.count(), 2u);
  // The first outcome is the finished GET, so the cancelled transfer is at index 1.
  EXPECT_EQ(onIo.waitFor(2)[1].code(), kURLErrorCancelled);
}

TEST_F(CurlHttpClientTest, IoQueueKeepsPostOrderAcrossThreads) {
  Executor& io = *client_->ioQueue();
  std::mutex mutex;
  std::condition_variable wake;
  bool running = false;
  bool outsidePosted = false;
  // Needs no lock: only tasks on the I/O thread append to it, and the test reads it after the
  // promise is fulfilled.
  std::vector<std::string> order;
  std::promise<void> done;
  io.post([&] {
    // Posted from outside while this task runs, "outside" must run before what this task posts
    // afterwards.
    std::unique_lock lock(mutex);
    running = true;
    wake.notify_all();
    // Holds the I/O thread inside this task until "outside" is queued. A queue that let its own
    // thread's posts jump ahead would then give the wrong order.
    wake.wait_for(lock, 10s, [&] { return outsidePosted; });
    io.post([&] { order.push_back("inside"); });
    io.post([&] {
      order.push_back("inside 2");
      // Set by the last task posted, so the whole order is known once the future is ready.
      done.set_value();
    });
  });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(wake.wait_for(lock, 10s, [&] { return running; }));
    // Posted with the mutex held, so the waiting task cannot go on before the flag below is set as
    // well.
    io.post([&] { order.push_back("outside"); });
    outsidePosted = true;
  }
  wake.notify_all();
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_THAT(order, ::testing::ElementsAre("outside", "inside", "inside 2"));
}

TEST_F(CurlHttpClientTest, RequestsSentFromCompletionsOnTheIoQueueRunInTurn) {
  Executor& io = *client_->ioQueue();
  Outcomes outcomes(io);
  // Each completion sends the next request from the I/O thread itself.
  std::function<void(int)> sendFrom = [&](int left) {
    client_->send(request(HttpMethod::kPost, "/echo", std::to_string(left)), io,
                  [&, left, done = outcomes.completion()](HttpResponse response, std::optional<Error> error) {
                    // The next request goes out before this outcome is recorded, yet the order
                    // holds: its completion needs the same thread, which is busy until this one
                    // returns. Bodies therefore arrive as "4", "3", "2", "1". An error ends the
                    // chain, and the count check below then fails.
                    if (left > 1 && !error) sendFrom(left - 1);
                    done(std::move(response), std::move(error));
                  });
  };
  sendFrom(4);
  std::vector<Outcome> all = outcomes.waitFor(4);
  ASSERT_EQ(all.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(all[i].error);
    EXPECT_EQ(all[i].body(), std::to_string(4 - i));
  }
}

TEST_F(CurlHttpClientTest, LibcurlThatCannotBeOpenedFailsEveryRequestWhileTheIoQueueRuns) {
  CurlHttpClient::Options options;
  // A library name that does not exist, so opening libcurl fails while the client object itself is
  // still built.
  options.library = "libqkl-no-such-curl.so.4";
  client_ = std::make_unique<CurlHttpClient>(options);
  Executor& io = *client_->ioQueue();
  // A task posted first starts the I/O thread as a request would.
  std::atomic<int> ran{0};
  io.post([&] { ++ran; });
  // Tried twice, because the failure must be reported for every request and not just for the one
  // that first hit it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Outcomes outcomes(io);
    client_->send(request(HttpMethod::kGet, "/method"), io, outcomes.completion());
    Outcome outcome = outcomes.waitForOne();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.code(), kURLErrorUnknown);
    // The detail must name the library, so that a user can tell what was missing.
    EXPECT_THAT(outcome.error->userInfo["detail"], ::testing::HasSubstr("libqkl-no-such-curl.so.4"));
    EXPECT_TRUE(outcome.onExecutor);
  }
  io.post([&] { ++ran; });
  // Destruction drains the queue, so both posted tasks have been counted when it returns.
  client_.reset();
  EXPECT_EQ(ran.load(), 2);
}

TEST_F(CurlHttpClientTest, TheLastReferenceMayGoInsideACompletionOnTheIoThread) {
  auto client = std::make_shared<CurlHttpClient>();
  Executor& io = *client->ioQueue();
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;
  // The completion owns a reference to its own client, and mutable lets it drop that copy. The
  // destructor may then run on the I/O thread, where it cannot wait for that same thread to end.
  // Since done is set after the reset, seeing it proves that destruction returned.
  client->send(request(HttpMethod::kGet, "/method"), io,
               [&, keep = client](HttpResponse, std::optional<Error>) mutable {
                 keep.reset();  // the client is destroyed here, on its own thread
                 std::lock_guard lock(mutex);
                 done = true;
                 wake.notify_all();
               });
  // From here a completion that has not run yet holds the only reference.
  client.reset();
  std::unique_lock lock(mutex);
  EXPECT_TRUE(wake.wait_for(lock, 10s, [&] { return done; }));
}

TEST_F(CurlHttpClientTest, RedirectIsAnErrorCarryingItsStatusAndTheTargetIsNeverAsked) {
  struct Case {
    HttpMethod method;
    const char* path;
    const char* status;
    bool readsHeaders = true;
  };
  // A caller that reads no header fields still learns where the server pointed.
  for (Case c : {Case{HttpMethod::kGet, "/redirect", "302"}, Case{HttpMethod::kPost, "/redirect307", "307"},
                 Case{HttpMethod::kGet, "/redirect", "302", false}, Case{HttpMethod::kPost, "/redirect307", "307", false}}) {
    SCOPED_TRACE(std::string(c.path) + (c.readsHeaders ? "" : " reading no headers"));
    HttpRequest req = request(c.method, c.path, "password proof");
    req.readsHeaders = c.readsHeaders;
    Outcomes outcomes(executor_);
    client_->send(req, executor_, outcomes.completion());
    Outcome outcome = outcomes.waitForOne();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, kURLErrorHTTPTooManyRedirects);
    // The error carries the status as text and the target address, so a caller can report both
    // without reading the header fields.
    EXPECT_EQ(outcome.error->userInfo["statusCode"], c.status);
    EXPECT_EQ(outcome.error->userInfo["Location"], "http://localhost:" + std::to_string(server_.port()) + "/method");
    EXPECT_EQ(outcome.response.statusCode, std::stoi(c.status));
    // Header fields stay empty exactly when the caller did not ask for them, although Location
    // still reaches the error.
    EXPECT_EQ(outcome.response.headers.empty(), !c.readsHeaders);
  }
  // Checked once after all four cases: no request, and so no copy of the body, arrived at the
  // redirect's target.
  EXPECT_EQ(server_.methodHits(), 0);
}

TEST_F(CurlHttpClientTest, ClientThatFollowsRedirectsReportsTheAnsweringAddress) {
  client_ = std::make_unique<CurlHttpClient>(CurlHttpClient::Options{.caFile = "", .followRedirects = true, .library = ""});
  client_->send(request(HttpMethod::kGet, "/redirect"), executor_, outcomes_.completion());
  Outcome outcome = outcomes_.waitForOne();
  ASSERT_FALSE(outcome.error) << outcome.error->reason;
  EXPECT_EQ(outcome.body(), "GET:");
  EXPECT_EQ(outcome.response.host, "localhost");
  EXPECT_EQ(outcome.response.url, "http://localhost:" + std::to_string(server_.port()) + "/method");
  EXPECT_FALSE(outcome.response.header("Location")) << "headers of the redirect leaked";
}

TEST_F(CurlHttpClientTest, ReplyBodyOverTheCapIsRefusedCountedAfterDecompression) {
  // The limit is inclusive: 262144 bytes pass and 262145 are refused.
  constexpr size_t kCap = 256 * 1024;
  client_ = std::make_unique<CurlHttpClient>(CurlHttpClient::Options{.caFile = "", .followRedirects = false, .maxBodyBytes = kCap, .library = ""});
  struct Case {
    std::string query;
    bool refused;
  };
  const std::string cap = std::to_string(kCap);
  const std::string over = std::to_string(kCap + 1);
  // Three ways to reach the limit: a length declared in advance, chunks that can only be counted
  // as they arrive, and a small compressed body that grows past it when inflated.
  for (const Case& c : {Case{"size=" + cap, false}, Case{"size=" + over, true},
                        Case{"form=chunked&size=" + cap, false}, Case{"form=chunked&size=" + over, true},
                        Case{"form=deflate&size=" + cap, false},
                        // About 10 KB on the wire, 10 MB once inflated.
                        Case{"form=deflate&size=10000000", true}}) {
    SCOPED_TRACE(c.query);
    Outcomes outcomes(executor_);
    client_->get(url("/zeros?" + c.query), {}, 5s, executor_, outcomes.completion());
    Outcome outcome = outcomes.waitForOne();
    if (c.refused) {
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->code, kURLErrorDataLengthExceedsMaximum) << outcome.error->userInfo["detail"];
      // A refused reply must not hand over the part that had already arrived.
      EXPECT_TRUE(outcome.response.body.empty());
    } else {
      ASSERT_FALSE(outcome.error) << outcome.error->reason << " " << outcome.error->userInfo["detail"];
      EXPECT_EQ(outcome.response.body, HttpBytes(kCap, 0));
    }
  }

  fs::path destination = folderFile("voice.amr");
  // An existing file shows that a refused download leaves the earlier content in place.
  std::ofstream(destination) << "old";
  Outcomes outcomes(executor_);
  client_->download(request(HttpMethod::kGet, "/zeros?form=chunked&size=" + over), destination, executor_,
                    outcomes.completion());
  EXPECT_EQ(outcomes.waitForOne().code(), kURLErrorDataLengthExceedsMaximum);
  EXPECT_EQ(readFile(destination), "old");
}

TEST_F(CurlHttpClientTest, TransportFailuresMapToUrlErrors) {
  // A bound socket that never listens refuses connections on a port nobody else can take.
  int refusing = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which makes bind pick a free one; getsockname then reads back which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  socklen_t length = sizeof(address);
  ::getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length);
  // Socket addresses hold the port in network byte order, so it is converted before printing.
  std::string refusedUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  struct Case {
    std::string url;
    std::chrono::milliseconds timeout;
    int64_t code;
  };
  // The name under .invalid cannot resolve, as that top-level domain is reserved for this purpose.
  // The 200 ms time-out runs out long before "/hold" would answer, and a file address must be
  // refused rather than read.
  for (const Case& c : {Case{refusedUrl, 5s, kURLErrorCannotConnectToHost},
                        Case{"http://no-such-host.invalid/", 5s, kURLErrorCannotFindHost},
                        Case{url("/hold"), 200ms, kURLErrorTimedOut},
                        Case{"file:///etc/passwd", 5s, kURLErrorUnknown}}) {
    SCOPED_TRACE(c.url);
    Outcomes outcomes(executor_);
    client_->get(c.url, {}, c.timeout, executor_, outcomes.completion());
    Outcome outcome = outcomes.waitForOne();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, kURLErrorDomain);
    EXPECT_EQ(outcome.error->code, c.code) << outcome.error->userInfo["detail"];
    EXPECT_TRUE(outcome.onExecutor);
  }
  ::close(refusing);
}

TEST_F(CurlHttpClientTest, HeaderWithLineBreakIsRefusedBeforeSending) {
  HttpRequest req = request(HttpMethod::kGet, "/method");
  // Sent as it stands, this value would end its line and put a second header field on the wire.
  req.headers = {{"X-Test", "a\r\nX-Injected: 1"}};
  client_->send(req, executor_, outcomes_.completion());
  Outcome outcome = outcomes_.waitForOne();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, kURLErrorUnknown);
  // A status of 0 means no reply was recorded: the request failed before any exchange.
  EXPECT_EQ(outcome.response.statusCode, 0);
}

TEST_F(CurlHttpClientTest, CancelPostsTheCancellationBeforeReturningAndOnlyOnce) {
  auto cancelled = hold();
  auto kept = hold();
  cancelled->cancel();
  // Waits for no network event: if cancel() posts before it returns, one flush is enough to run
  // the completion.
  executor_.flush();
  // Waiting for 0 outcomes returns at once with what has been recorded so far.
  std::vector<Outcome> outcomes = outcomes_.waitFor(0);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].code(), kURLErrorCancelled);
  EXPECT_TRUE(outcomes[0].onExecutor);
  // A second cancel must add nothing; the final count of 2 would show an extra completion.
  cancelled->cancel();

  server_.release();
  outcomes = outcomes_.waitFor(2);
  ASSERT_EQ(outcomes.size(), 2u);
  // Cancelling one task must leave the other running to its normal end.
  EXPECT_EQ(outcomes[1].body(), "late");
  kept->cancel();  // Too late: the task has ended.
  executor_.flush();
  EXPECT_EQ(outcomes_.count(), 2u);
  EXPECT_NE(cancelled->identifier(), kept->identifier());
}

TEST_F(CurlHttpClientTest, CancelAllEndsEveryRunningTaskAndTheClientStaysUsable) {
  // The task handles are dropped straight away, so cancelAll() has to reach tasks that no caller
  // holds.
  for (int i = 0; i < 3; ++i) hold();
  client_->cancelAll();
  executor_.flush();
  std::vector<Outcome> outcomes = outcomes_.waitFor(0);
  ASSERT_EQ(outcomes.size(), 3u);
  for (const Outcome& outcome : outcomes) EXPECT_EQ(outcome.code(), kURLErrorCancelled);

  server_.release();
  client_->send(request(HttpMethod::kGet, "/method"), executor_, outcomes_.completion());
  outcomes = outcomes_.waitFor(4);
  // Gives a second completion from a cancelled task the chance to run before the exact count is
  // checked.
  executor_.flush();
  ASSERT_EQ(outcomes_.count(), 4u);
  EXPECT_EQ(outcomes[3].body(), "GET:");
}

TEST_F(CurlHttpClientTest, DestructionCancelsUnfinishedTasks) {
  auto task = hold();
  client_.reset();
  executor_.flush();
  // Read without waiting, so the cancellation must have been posted by the time the client's
  // destructor returned.
  ASSERT_EQ(outcomes_.count(), 1u);
  EXPECT_EQ(outcomes_.waitForOne().code(), kURLErrorCancelled);
  task->cancel();  // The handle outlives its client harmlessly.
}

TEST_F(CurlHttpClientTest, DownloadReplacesTheFileOnlyAfterASuccessfulTransfer) {
  struct Case {
    const char* path;
    int status;
    const char* fileAfter;
  };
  // A 404 is a completed exchange without an error, but its body must not replace the file, which
  // keeps "old".
  for (Case c : {Case{"/file", 200, "file-bytes"}, Case{"/missing", 404, "old"}}) {
    SCOPED_TRACE(c.path);
    fs::path destination = folderFile("voice.amr");
    std::ofstream(destination) << "old";
    Outcomes outcomes(executor_);
    client_->download(request(HttpMethod::kGet, c.path), destination, executor_,
                      outcomes.completion());
    Outcome outcome = outcomes.waitForOne();
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.response.statusCode, c.status);
    // The bytes go to the file alone and are not repeated in the response.
    EXPECT_TRUE(outcome.response.body.empty());
    EXPECT_EQ(readFile(destination), c.fileAfter);
    // The folder may hold only the destination itself, so any second entry is a leftover.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
        << "temporary file left behind";
  }
}

TEST_F(CurlHttpClientTest, CancelledDownloadLeavesNoFile) {
  fs::path destination = folderFile("voice.amr");
  auto task = client_->download(request(HttpMethod::kGet, "/hold"), destination, executor_,
                                outcomes_.completion());
  task->cancel();
  EXPECT_EQ(outcomes_.waitForOne().code(), kURLErrorCancelled);
  // The temporary file goes when the I/O thread lets go of the transfer; a later exchange on the
  // same client proves it has.
  server_.release();
  client_->send(request(HttpMethod::kGet, "/method"), executor_, outcomes_.completion());
  // Two outcomes, the cancellation and the later GET, mean the I/O thread has moved past the
  // cancelled transfer.
  outcomes_.waitFor(2);
  // Neither the destination nor a temporary file may remain; folderFile() already made the folder,
  // so it exists to be looked into.
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST(CurlHttpsTest, PeerIsVerifiedAgainstTheConfiguredAuthorities) {
  WorkerExecutor executor;
  LoopbackServer server(std::make_unique<httplib::SSLServer>(
      dataFile("http_test_server.pem").c_str(), dataFile("http_test_server_key.pem").c_str()));
  std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/method";

  struct Case {
    std::string caFile;
    int64_t code;
  };
  // A code of 0 stands for no error. The same server must be accepted with the test CA and refused
  // without it.
  for (const Case& c : {Case{dataFile("http_test_ca.pem"), 0},
                        Case{"", kURLErrorServerCertificateUntrusted}}) {
    SCOPED_TRACE(c.caFile);
    Outcomes outcomes(executor);
    {
      CurlHttpClient::Options options;
      options.caFile = c.caFile;
      CurlHttpClient client(options);
      client.get(url, {}, 5s, executor, outcomes.completion());
      // Waits inside the block, because destroying the client first would cancel the request and
      // hide the certificate result.
      outcomes.waitFor(1);
    }
    // Runs whatever is still queued before outcomes is read and later destroyed.
    executor.flush();
    Outcome outcome = outcomes.waitForOne();
    EXPECT_EQ(outcome.code(), c.code) << (outcome.error ? outcome.error->userInfo["detail"] : "");
    if (!outcome.error) {
      EXPECT_EQ(outcome.body(), "GET:");
    }
  }
}

}  // namespace
}  // namespace qkl
