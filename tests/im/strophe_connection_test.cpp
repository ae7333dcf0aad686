#include "im/xmpp/StropheConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QKL_TEST_LEAK_CHECK 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

namespace qkl::testing {
namespace {

using namespace std::chrono_literals;

// A loopback XMPP server that offers SCRAM-SHA-1 and stops at the client's <auth/>: it then
// either stays silent with the socket open, or closes it (a server that goes away half-way).
class HalfWayServer {
 public:
  explicit HalfWayServer(bool closeAtAuth) : closeAtAuth_(closeAtAuth) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~HalfWayServer() {
    stop_ = true;
    thread_.join();
    if (client_ >= 0) close(client_);
    close(listener_);
  }
  unsigned short port() const { return port_; }
  bool waitForAuth(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return authSeen_; });
  }

 private:
  void run() {
    std::string received;
    bool featuresSent = false;
    while (!stop_) {
      pollfd fd{client_ >= 0 ? client_ : listener_, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      if (client_ < 0) {
        client_ = accept(listener_, nullptr, nullptr);
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(client_, buffer, sizeof buffer);
      if (n <= 0) return;
      received.append(buffer, static_cast<size_t>(n));
      if (!featuresSent && received.find("<stream:stream") != std::string::npos) {
        featuresSent = true;
        const std::string reply =
            "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
            "id='s1' from='school.test' version='1.0'><stream:features>"
            "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>SCRAM-SHA-1</mechanism></mechanisms>"
            "</stream:features>";
        if (write(client_, reply.data(), reply.size()) < 0) return;
      }
      if (received.find("<auth") != std::string::npos) {
        if (closeAtAuth_) {
          close(client_);
          client_ = -1;
        }
        std::lock_guard lock(mutex_);
        authSeen_ = true;
        changed_.notify_all();
        if (closeAtAuth_) return;
        received.clear();
      }
    }
  }

  const bool closeAtAuth_;
  int listener_ = -1;
  int client_ = -1;  // the server thread's until it ends
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool authSeen_ = false;  // guarded by mutex_
  std::thread thread_;
};

// A sign-in that never completes leaves no memory behind, whether the connection is dropped
// while it waits for the server's answer or the server goes away first.
TEST(StropheConnectionTest, ASignInCutShortAtItsAuthenticationLeavesNothingBehind) {
  for (const bool serverCloses : {false, true}) {
    SCOPED_TRACE(serverCloses ? "the server goes away" : "the connection is dropped");
    HalfWayServer server(serverCloses);
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    StropheConnection::Events events;
    events.disconnected = [&](XmppStream::EndReason) {
      std::lock_guard lock(mutex);
      ended = true;
      changed.notify_all();
    };
    {
      StropheConnection connection(std::move(events));
      connection.connect({"30001@school.test/qkl", "secret", "127.0.0.1", server.port(), false});
      ASSERT_TRUE(server.waitForAuth(10s));
      if (serverCloses) {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return ended; })) << "the end of the stream was reported";
      }
    }
#ifdef QKL_TEST_LEAK_CHECK
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the leak is reported above";
#endif
  }
}

}  // namespace
}  // namespace qkl::testing
