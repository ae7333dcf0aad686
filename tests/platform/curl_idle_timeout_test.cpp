/*
 * Checks over real loopback sockets that the timeout given to CurlHttpClient limits the time
 * without progress and not the length of the whole request. A test hands a ScriptedPeer a script,
 * which runs on the peer's own thread, points the client at url() and waits in Outcomes for the
 * completion that comes back through the executor. The scripts capture test locals by reference,
 * so those locals are declared before the peer, whose destructor joins the thread.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/CurlHttpClient.h"
#include "platform/HttpTestSupport.h"

namespace qkl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::Outcome;
using test::Outcomes;
using test::WorkerExecutor;

// A loopback peer that serves one connection with a script of its own, so a test controls when
// each byte moves.
class ScriptedPeer {
 public:
  using Script = std::function<void(int fd, const std::atomic<bool>& stopping)>;

  // `receiveBuffer` > 0 caps the accepted socket's receive buffer.
  explicit ScriptedPeer(Script script, int receiveBuffer = 0) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set on the listener before listen(), because accepted sockets inherit the size and TCP
    // settles its window scale during the handshake, before accept() returns.
    if (receiveBuffer > 0) {
      ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 1);
    // The port was left at zero, so the kernel chose a free one at bind; reading it back is what
    // makes url() usable.
    socklen_t length = sizeof(address);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The socket is already listening here, so a client may connect before this thread reaches
    // accept(); the kernel holds the connection in the backlog.
    thread_ = std::thread([this, script = std::move(script)] {
      int fd = ::accept(listener_, nullptr, nullptr);
      // Reached when the destructor shuts the listener down before a client has connected.
      if (fd < 0) return;
      script(fd, stopping_);
      ::close(fd);
    });
  }

  // The flag goes first so that a script polling it returns, then the shutdown, then the join. The
  // listener is closed only after the join, so its descriptor number cannot be reused while the
  // thread may still be in accept().
  ~ScriptedPeer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);  // ends a pending accept()
    thread_.join();
    ::close(listener_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Loops because send() may take only part of the data. MSG_NOSIGNAL turns a connection the client
// has closed into an error return; without it SIGPIPE would kill the test process.
void sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// Reads up to the end of the request head; returns it, or what arrived before the peer went.
std::string readHead(int fd) {
  std::string head;
  // One byte per recv() so that nothing after the blank line is consumed: the upload test counts
  // the body bytes itself.
  char c = 0;
  while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head += c;
  return head;
}

size_t contentLength(const std::string& head) {
  size_t at = head.find("Content-Length: ");
  // 16 is the length of "Content-Length: ", and stoul stops at the carriage return after the
  // digits. A head without the field gives 0.
  return at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
}

class CurlIdleTimeoutTest : public ::testing::Test {
 protected:
  // The client goes first, then the flush runs what is still queued on the executor while
  // outcomes_ exists to receive it.
  void TearDown() override {
    client_.reset();
    executor_.flush();
  }

  WorkerExecutor executor_;
  Outcomes outcomes_{executor_};
  std::unique_ptr<CurlHttpClient> client_ = std::make_unique<CurlHttpClient>();
};

TEST_F(CurlIdleTimeoutTest, ReplyTricklingSlowerThanItsTotalButFasterThanTheLimitCompletes) {
  const std::string body = "abcdefghijkl";
  ScriptedPeer peer([&](int fd, const std::atomic<bool>& stopping) {
    readHead(fd);
    sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n");
    // Twelve bytes, each after a 100 ms pause, take at least 1200 ms in total, while each gap is
    // only about a third of the 300 ms limit.
    for (char c : body) {
      if (stopping) return;
      std::this_thread::sleep_for(100ms);
      sendAll(fd, std::string(1, c));
    }
  });
  const auto start = Clock::now();
  client_->get(peer.url(), {}, 300ms, executor_, outcomes_.completion());
  Outcome outcome = outcomes_.waitForOne();
  // The streamed text is evaluated only when the expectation fails, so the error is dereferenced
  // only when there is one.
  EXPECT_FALSE(outcome.error) << outcome.error->userInfo["detail"];
  EXPECT_EQ(outcome.response.statusCode, 200);
  EXPECT_EQ(outcome.body(), body);
  EXPECT_GE(Clock::now() - start, 1s);  // four times the limit and more
}

TEST_F(CurlIdleTimeoutTest, ServerThatFallsSilentIsCutOneLimitAfterTheLastByteWithTheTimeOutError) {
  struct Case {
    const char* name;
    // Zero means the peer reads the request and never answers.
    std::chrono::milliseconds lastByte;  // when the peer last sends anything
    std::string received;                // the body that had arrived by then
  };
  for (const Case& c : {Case{"silent from the start", 0ms, ""}, Case{"stalls midway", 200ms, "abcd"}}) {
    SCOPED_TRACE(c.name);
    // After its last byte the script idles until the peer is destroyed. Returning earlier would
    // close the socket, and the client would see the connection end instead of silence.
    ScriptedPeer peer([&](int fd, const std::atomic<bool>& stopping) {
      readHead(fd);
      if (c.lastByte > 0ms) {
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab");
        std::this_thread::sleep_for(c.lastByte);
        sendAll(fd, "cd");
      }
      while (!stopping) std::this_thread::sleep_for(10ms);
    });
    Outcomes outcomes(executor_);
    const auto start = Clock::now();
    client_->post(peer.url(), test::bytesOf("hello"), {}, 300ms, executor_, outcomes.completion());
    Outcome outcome = outcomes.waitForOne();
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, kURLErrorDomain);
    EXPECT_EQ(outcome.error->code, kURLErrorTimedOut) << outcome.error->userInfo["detail"];
    EXPECT_TRUE(outcome.onExecutor);
    // Bytes that came before the cut are delivered along with the error: "abcd" out of the ten
    // promised.
    EXPECT_EQ(outcome.body(), c.received);
    // With the last byte at 200 ms the cut is expected near 500 ms, so the accepted range is 490
    // to 900 ms. A limit counted from the start of the request would fire near 300 ms and fail
    // here.
    EXPECT_GE(elapsed, c.lastByte + 290ms);
    // Well before the I/O thread's longest wait (a second) has passed since the limit: it woke
    // for the limit itself.
    EXPECT_LT(elapsed, c.lastByte + 700ms);
  }
}

TEST_F(CurlIdleTimeoutTest, UploadThatKeepsSendingIsNotCut) {
  // The peer takes the body at a steady rate for well over the limit, then the rest at once. The
  // body is larger than what the socket buffers can hold in that time.
  constexpr size_t kBodySize = size_t{32} << 20;
  // 16 MB/s for 1.2 s is about 19.2 MB of the 33.5 MB body, so the upload cannot finish during the
  // paced phase. No reply byte arrives in that time, which leaves the sending as the only sign of
  // progress.
  constexpr double kBytesPerSecond = 16e6;
  constexpr auto kPaced = 1200ms;
  ScriptedPeer peer(
      [&](int fd, const std::atomic<bool>& stopping) {
        size_t remaining = contentLength(readHead(fd));
        size_t received = 0;
        std::string buffer(64 * 1024, '\0');
        const auto start = Clock::now();
        while (remaining > 0 && !stopping) {
          const auto elapsed = Clock::now() - start;
          if (elapsed < kPaced) {
            // At 100 ms, for example, 1,600,000 bytes are allowed; once that many have been read
            // the loop sleeps and checks again.
            const double allowed = std::chrono::duration<double>(elapsed).count() * kBytesPerSecond;
            if (static_cast<double>(received) >= allowed) {
              std::this_thread::sleep_for(1ms);
              continue;
            }
          }
          ssize_t n = ::recv(fd, buffer.data(), std::min(buffer.size(), remaining), 0);
          if (n <= 0) return;
          received += static_cast<size_t>(n);
          remaining -= static_cast<size_t>(n);
        }
        // The byte count is the reply's body, so the test can confirm that the whole upload
        // arrived.
        const std::string count = std::to_string(received);
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(count.size()) +
                        "\r\nConnection: close\r\n\r\n" + count);
      },
      64 * 1024);
  const auto start = Clock::now();
  client_->post(peer.url(), HttpBytes(kBodySize, 'x'), {}, 300ms, executor_, outcomes_.completion());
  Outcome outcome = outcomes_.waitForOne();
  EXPECT_FALSE(outcome.error) << outcome.error->userInfo["detail"];
  EXPECT_EQ(outcome.body(), std::to_string(kBodySize));
  EXPECT_GE(Clock::now() - start, kPaced);
}

}  // namespace
}  // namespace qkl
