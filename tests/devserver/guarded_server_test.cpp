#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AccountService.h"
#include "MessageServer.h"
#include "devserver/storage/ObjectStorageService.h"
#include "TestData.h"

namespace {

using namespace std::chrono_literals;
using qkl::devserver::AccountService;
using qkl::devserver::MessageServer;
using qkl::devserver::ObjectStorageService;
using qkl::devserver::ServerLimits;
using Clock = std::chrono::steady_clock;

using ::qkl::test::dataFile;

// A client socket connected to 127.0.0.1:`port`; -1 when it cannot connect.
int connectTo(int port) {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(sock);
    return -1;
  }
  timeval timeout{10, 0};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  return sock;
}

bool sendAll(int sock, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// The status line and headers of the server's reply; what came when it closed or went quiet
// for the receive time-out first.
std::string receiveHead(int sock) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while (text.find("\r\n\r\n") == std::string::npos && (n = ::recv(sock, buffer, sizeof(buffer), 0)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Clients that open connections and send their request headers one byte at a time, a byte
// every `interval`, until stopped.
class SlowClients {
 public:
  SlowClients(int port, int count, std::chrono::milliseconds interval) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this, port, interval] {
        const int sock = connectTo(port);
        if (sock < 0) return;
        const std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(4096, 'a');
        for (size_t i = 0; i < request.size() && !stop_; ++i) {
          if (!sendAll(sock, request.substr(i, 1))) break;
          for (auto waited = 0ms; waited < interval && !stop_; waited += 10ms) std::this_thread::sleep_for(10ms);
        }
        ::close(sock);
      });
    }
  }
  ~SlowClients() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

MessageServer::Options messageOptions(const ServerLimits& limits = {}) {
  MessageServer::Options options;
  options.bodyKey = "guarded-server-test-key-24";
  options.limits = limits;
  return options;
}

TEST(GuardedServerTest, EightSlowHeaderClientsDoNotDelayANormalRequest) {
  MessageServer server(messageOptions());
  const int port = server.listen();
  ASSERT_GT(port, 0);
  SlowClients slow(port, 8, 3s);
  std::this_thread::sleep_for(300ms);  // lets the slow connections take their workers

  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(20s);
  const auto start = Clock::now();
  auto reply = client.Post("/", "not an envelope", "application/octet-stream");
  const auto elapsed = Clock::now() - start;
  ASSERT_TRUE(reply) << httplib::to_string(reply.error());
  EXPECT_EQ(reply->status, 400);
  EXPECT_LT(elapsed, 3s) << "a normal request waited behind the slow clients";
}

// A client that drips its request (or its TLS handshake) loses the connection at the header
// time-out, over plain HTTP and HTTPS alike.
TEST(GuardedServerTest, ADrippingConnectionIsClosedAtTheHeaderTimeOut) {
  ServerLimits limits;
  limits.headerTimeout = 1s;
  MessageServer http(messageOptions(limits));
  AccountService::Options accountOptions;
  accountOptions.appKey = "guarded-server-test-app-key";
  accountOptions.limits = limits;
  AccountService https(accountOptions);
  // A request line and headers without end; a TLS handshake record that never completes.
  const std::pair<int, std::string> cases[] = {
      {http.listen(), "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'a')},
      {https.listenHttps(dataFile("account_test_server.pem"), dataFile("account_test_server_key.pem")),
       std::string("\x16\x03\x01\x02\x00", 5) + std::string(200, 'a')},
  };
  for (const auto& [port, drip] : cases) {
    ASSERT_GT(port, 0);
    const int sock = connectTo(port);
    ASSERT_GE(sock, 0);
    const auto start = Clock::now();
    bool closed = false;
    for (size_t i = 0; i < drip.size() && !closed; ++i) {
      closed = !sendAll(sock, drip.substr(i, 1));
      std::this_thread::sleep_for(50ms);
      char byte = 0;
      const ssize_t n = ::recv(sock, &byte, 1, MSG_DONTWAIT);
      // End of stream, a reset, or a refusal the server sends before it closes.
      if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
    }
    const auto elapsed = Clock::now() - start;
    ::close(sock);
    EXPECT_TRUE(closed) << "port " << port;
    EXPECT_GE(elapsed, 900ms) << "port " << port;
    EXPECT_LT(elapsed, 5s) << "port " << port;
  }
}

// Requests over the size caps are refused without their bytes being kept.
TEST(GuardedServerTest, ARequestOverTheCapsIsRefusedAndNotKept) {
  ServerLimits limits;
  limits.maxBodyBytes = 1 << 20;
  MessageServer server(messageOptions(limits));
  const int port = server.listen();
  ASSERT_GT(port, 0);

  const size_t before = residentBytes();
  const size_t bodySize = size_t{96} << 20;
  int sock = connectTo(port);
  ASSERT_GE(sock, 0);
  ASSERT_TRUE(sendAll(sock, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                            "Content-Length: " + std::to_string(bodySize) + "\r\n\r\n"));
  const std::string chunk(1 << 16, 'x');
  for (size_t sent = 0; sent < bodySize; sent += chunk.size()) {
    if (!sendAll(sock, chunk)) break;  // the server may answer and close before the end
  }
  ::shutdown(sock, SHUT_WR);
  const std::string reply = receiveHead(sock);
  ::close(sock);
  EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply.substr(0, 200);
  EXPECT_LT(residentBytes(), before + (size_t{16} << 20)) << "the refused body was kept";

  // Headers past their cap get a refusal too.
  sock = connectTo(port);
  ASSERT_GE(sock, 0);
  sendAll(sock, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(limits.maxHeaderBytes, 'h') + "\r\n\r\n");
  const std::string refusal = receiveHead(sock);
  ::close(sock);
  EXPECT_TRUE(refusal.empty() || refusal.rfind("HTTP/1.1 400", 0) == 0) << refusal.substr(0, 200);
  EXPECT_EQ(refusal.find("HTTP/1.1 200"), std::string::npos);

  // The server still answers.
  httplib::Client client("127.0.0.1", port);
  auto normal = client.Post("/", "small", "application/octet-stream");
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->status, 400);
}

// No two servers share a port: a second one on a port in use fails to start.
TEST(GuardedServerTest, APortInUseCannotBeTakenAgain) {
  MessageServer first(messageOptions());
  const int port = first.listen();
  ASSERT_GT(port, 0);

  MessageServer message(messageOptions());
  EXPECT_EQ(message.listen(port), 0);
  AccountService::Options accountOptions;
  accountOptions.appKey = "guarded-server-test-app-key";
  AccountService account(accountOptions);
  EXPECT_EQ(account.listenHttps(dataFile("account_test_server.pem"), dataFile("account_test_server_key.pem"), port), 0);
  ObjectStorageService::Options storageOptions;
  storageOptions.accessKeyId = "id";
  storageOptions.accessKeySecret = "secret";
  ObjectStorageService storage(storageOptions);
  EXPECT_EQ(storage.listen(port), 0);

  // The first server still answers.
  httplib::Client client("127.0.0.1", port);
  auto reply = client.Post("/", "x", "application/octet-stream");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 400);
}

}  // namespace
