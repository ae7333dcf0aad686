/*
 * Checks how the proxy variables of the environment become CurlProxySettings, and which route
 * CurlHttpClient then takes for plain http requests. ScopedProxyEnvironment sets the variables, a
 * RecordingProxy answers "via proxy" and a local httplib server answers "direct", so a reply's
 * body tells which way the request went. The proxy also keeps request lines, which shows the form
 * of what it was sent and that nothing reached it when nothing should.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/CurlHttpClient.h"
#include "platform/CurlProxySettings.h"
#include "platform/HttpTestSupport.h"

namespace qkl {
namespace {

using namespace std::chrono_literals;
using test::Outcome;
using test::Outcomes;
using test::WorkerExecutor;

// Both spellings are listed because environment names are case-sensitive; one left over from the
// machine running the tests would change the results.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Sets the proxy variables of the environment to `values` (the others unset) for its lifetime.
class ScopedProxyEnvironment {
 public:
  explicit ScopedProxyEnvironment(const std::map<std::string, std::string>& values) {
    for (const char* name : kProxyVariables) {
      // The value is copied before unsetenv(), which may invalidate the pointer from getenv(). A
      // variable set to an empty string is saved too, and so stays distinct from one that was
      // unset.
      if (const char* value = std::getenv(name)) saved_[name] = value;
      ::unsetenv(name);
    }
    for (const auto& [name, value] : values) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedProxyEnvironment() {
    // Everything is cleared first, so that a variable which did not exist before does not outlive
    // the guard.
    for (const char* name : kProxyVariables) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::map<std::string, std::string> saved_;
};

// A forward proxy on loopback that answers every request itself with "via proxy" and keeps the
// request lines it was sent.
class RecordingProxy {
 public:
  RecordingProxy() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The address asks for port zero, and getsockname() reads back the port the kernel picked.
    // ADD_FAILURE is used because the fatal ASSERT macros return from the function, which a
    // constructor does not allow.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "proxy cannot listen";
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The shutdown makes accept4() fail, which is how serve() ends; the join must come after it and
  // before the close.
  ~RecordingProxy() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns a copy made under the lock, since the serving thread may append at any time.
  std::vector<std::string> requestLines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  void serve() {
    for (;;) {
      int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      std::string head;
      char buffer[4096];
      // Reads until the blank line that ends the head, however the bytes are split between reads,
      // or until the connection ends.
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(connection, buffer, sizeof(buffer));
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
      }
      {
        // Recorded before the reply is written, so a client that has its answer can rely on its
        // line being in the list. The inner scope frees the lock before the socket is written.
        std::lock_guard lock(mutex_);
        lines_.push_back(head.substr(0, head.find("\r\n")));
      }
      // Content-Length 9 matches "via proxy". The loop serves one request per connection, so the
      // reply announces the close and the client does not try to reuse it.
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nvia proxy";
      (void)!::write(connection, reply.data(), reply.size());
      ::close(connection);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
};

TEST(CurlProxySettingsTest, VariablesAreLookedUpInLibcurlsOrder) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string http;
    std::string https;
    std::string noProxy;
  };
  // Each row gives the environment, then the expected http, https and noProxy values. In the
  // fourth row ALL_PROXY fills in only for http, because https has a variable of its own; in the
  // fifth the lowercase spelling wins.
  const Case cases[] = {
      {{}, "", "", ""},
      {{{"http_proxy", "h"}, {"https_proxy", "s"}, {"all_proxy", "a"}, {"no_proxy", "n"}}, "h", "s", "n"},
      // A request may set HTTP_PROXY in a CGI program's environment: it is never read.
      {{{"HTTP_PROXY", "H"}, {"HTTPS_PROXY", "S"}, {"NO_PROXY", "N"}}, "", "S", "N"},
      {{{"ALL_PROXY", "A"}, {"https_proxy", "s"}}, "A", "s", ""},
      {{{"all_proxy", "a"}, {"ALL_PROXY", "A"}}, "a", "a", ""},
      // Set but empty still counts: no proxy, and the fallbacks are not looked at.
      {{{"http_proxy", ""}, {"https_proxy", ""}, {"all_proxy", "a"}}, "", "", ""},
      {{{"no_proxy", ""}, {"NO_PROXY", "N"}}, "", "", ""},
  };
  for (const Case& c : cases) {
    // Must be in place before fromEnvironment() reads the variables; it is undone at the end of
    // each pass, so rows do not affect one another.
    ScopedProxyEnvironment environment(c.environment);
    CurlProxySettings settings = CurlProxySettings::fromEnvironment();
    EXPECT_EQ(settings.http, c.http);
    EXPECT_EQ(settings.https, c.https);
    EXPECT_EQ(settings.noProxy, c.noProxy);
    // Compares addresses: proxyFor() points into the settings object itself, matches the scheme
    // without regard to case and gives null for one it has no proxy for.
    EXPECT_EQ(settings.proxyFor("HTTP"), &settings.http);
    EXPECT_EQ(settings.proxyFor("https"), &settings.https);
    EXPECT_EQ(settings.proxyFor("ftp"), nullptr);
  }
}

class CurlProxyTest : public ::testing::Test {
 protected:
  CurlProxyTest() {
    server_.Get("/direct", [](const httplib::Request&, httplib::Response& res) { res.set_content("direct", "text/plain"); });
    // Binding here, before the thread starts, makes the port known at once. The constructor then
    // waits until the server runs, so neither a request nor the destructor's stop() can come too
    // early.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~CurlProxyTest() override {
    server_.stop();
    thread_.join();
  }

  // Body of a GET of `url` by a client made under `environment`, its request sent twice so the
  // second one goes out on a handle configured by the first.
  std::vector<std::string> fetchTwice(const std::map<std::string, std::string>& environment, const std::string& url,
                                      CurlHttpClient::Options options = {}) {
    // Set before the client is constructed and kept until after it is destroyed, so both requests
    // run under the same variables.
    ScopedProxyEnvironment scoped(environment);
    WorkerExecutor executor;
    std::vector<std::string> bodies;
    {
      // The inner scope destroys the client before the flush, and the executor outlives both.
      CurlHttpClient client(options);
      for (int i = 0; i < 2; ++i) {
        Outcomes outcomes(executor);
        client.get(url, {}, 5s, executor, outcomes.completion());
        Outcome outcome = outcomes.waitForOne();
        // A failure becomes text such as "error" and its code, so it shows up in the caller's
        // comparison of bodies.
        bodies.push_back(outcome.error ? "error " + std::to_string(outcome.error->code) : outcome.body());
      }
    }
    executor.flush();
    return bodies;
  }

  std::string direct() const { return "http://127.0.0.1:" + std::to_string(port_) + "/direct"; }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  RecordingProxy proxy_;
};

TEST_F(CurlProxyTest, ProxyNamedByTheEnvironmentCarriesEveryRequest) {
  for (bool followRedirects : {false, true}) {
    SCOPED_TRACE(followRedirects);
    // The .invalid domain is reserved and never resolves, so an answer can only have come by way
    // of the proxy.
    const std::vector<std::string> bodies = fetchTwice(
        {{"http_proxy", proxy_.address()}}, "http://origin.invalid/page",
        CurlHttpClient::Options{.caFile = "", .followRedirects = followRedirects, .library = ""});
    EXPECT_EQ(bodies, (std::vector<std::string>{"via proxy", "via proxy"}));
  }
  // Two redirect settings with two requests each make four lines. The full URL in the request line
  // is the form used towards a proxy; an origin server would be sent only the path.
  EXPECT_EQ(proxy_.requestLines(), std::vector<std::string>(4, "GET http://origin.invalid/page HTTP/1.1"));
}

TEST_F(CurlProxyTest, HostsNamedByNoProxyAndUnusedVariablesGoDirect) {
  // The first two rows exempt the host by either spelling of the no-proxy variable, the third uses
  // the uppercase name that is not read, and the fourth names a proxy for https while the URL is
  // http.
  const std::map<std::string, std::string> environments[] = {
      {{"http_proxy", proxy_.address()}, {"no_proxy", "127.0.0.1"}},
      {{"http_proxy", proxy_.address()}, {"NO_PROXY", "localhost,127.0.0.1"}},
      {{"HTTP_PROXY", proxy_.address()}},
      {{"https_proxy", proxy_.address()}},
  };
  for (const auto& environment : environments) {
    EXPECT_EQ(fetchTwice(environment, direct()), (std::vector<std::string>{"direct", "direct"}));
  }
  // One proxy serves all the passes, so this covers all eight requests.
  EXPECT_TRUE(proxy_.requestLines().empty());
}

}  // namespace
}  // namespace qkl
