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
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The leak checker's entry, present only in a program built with it: every preset compiles the
// test, and only the sanitizer build runs the check.
extern "C" __attribute__((weak)) int __lsan_do_recoverable_leak_check();

namespace qkl::testing {
namespace {

using namespace std::chrono_literals;

// A loopback XMPP server that goes as far as the client's <auth/>: it offers `mechanisms` (none:
// an empty list, as a server still starting does) and answers the request as told.
class ScriptedServer {
 public:
  enum class AtAuth { kSilent, kClose, kRefuse };

  ScriptedServer(std::string mechanisms, AtAuth atAuth) : mechanisms_(std::move(mechanisms)), atAuth_(atAuth) {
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
  ~ScriptedServer() {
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
  void say(const std::string& text) {
    if (write(client_, text.data(), text.size()) < 0) {
      // The client went away: the test sees it.
    }
  }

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
        say("<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
            "id='s1' from='school.test' version='1.0'><stream:features>"
            "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" + mechanisms_ + "</mechanisms></stream:features>");
      }
      if (received.find("</stream:stream>") != std::string::npos) {
        say("</stream:stream>");
        close(client_);
        client_ = -1;
        return;
      }
      const auto auth = received.find("<auth");
      if (auth == std::string::npos) continue;
      received.erase(0, auth + 5);
      if (atAuth_ == AtAuth::kRefuse) say("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>");
      if (atAuth_ == AtAuth::kClose) {
        close(client_);
        client_ = -1;
      }
      std::lock_guard lock(mutex_);
      authSeen_ = true;
      changed_.notify_all();
      if (atAuth_ == AtAuth::kClose) return;
    }
  }

  const std::string mechanisms_;
  const AtAuth atAuth_;
  int listener_ = -1;
  int client_ = -1;  // the server thread's until it ends
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool authSeen_ = false;  // guarded by mutex_
  std::thread thread_;
};

// A connection to a scripted server, with the end it reports.
class Attempt {
 public:
  explicit Attempt(const ScriptedServer& server) {
    StropheConnection::Events events;
    events.disconnected = [this](XmppStream::EndReason reason) {
      std::lock_guard lock(mutex_);
      reason_ = reason;
      changed_.notify_all();
    };
    connection_ = std::make_unique<StropheConnection>(std::move(events));
    connection_->connect({"30001@school.test/qkl", "secret", "127.0.0.1", server.port(), false});
  }
  std::optional<XmppStream::EndReason> waitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return reason_.has_value(); });
    return reason_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<XmppStream::EndReason> reason_;  // guarded by mutex_
  std::unique_ptr<StropheConnection> connection_;
};

// What goes on the wire for a stanza: special characters escaped in text and attribute values,
// empty elements closed at once, children in order.
TEST(XmlNodeTest, WritesItsXmlWithTheSpecialCharactersEscaped) {
  XmlNode message("message", {{"to", "a&b@school.test"}, {"id", "q\"<1>"}});
  message.addText("body", "你好 <&> \"quoted\" 'single' ]]>");
  message.add(XmlNode("origin-id", {{"xmlns", "urn:xmpp:sid:0"}, {"id", "x"}}));
  EXPECT_EQ(message.toXml(),
            "<message id=\"q&quot;&lt;1&gt;\" to=\"a&amp;b@school.test\">"
            "<body>你好 &lt;&amp;&gt; &quot;quoted&quot; 'single' ]]&gt;</body>"
            "<origin-id id=\"x\" xmlns=\"urn:xmpp:sid:0\"/></message>");
  EXPECT_EQ(XmlNode("presence").toXml(), "<presence/>");
  EXPECT_EQ(XmlNode::textNode("").toXml(), "");
}

constexpr const char* kScram = "<mechanism>SCRAM-SHA-1</mechanism>";

// A refused password ends the connection as refused; a server that offers no mechanism the
// library can use (one still starting) refused nothing, and its end reads as a lost connection,
// which is tried again.
TEST(StropheConnectionTest, OnlyARefusedAuthenticationEndsTheConnectionAsRefused) {
  struct Case {
    const char* name;
    std::string mechanisms;
    XmppStream::EndReason reason;
  } cases[] = {
      {"the server refuses the password", kScram, XmppStream::EndReason::kAuthFailed},
      {"the server offers no mechanism", "", XmppStream::EndReason::kNetwork},
      {"the server offers none the library knows", "<mechanism>X-UNKNOWN</mechanism>", XmppStream::EndReason::kNetwork},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.mechanisms, ScriptedServer::AtAuth::kRefuse);
    Attempt attempt(server);
    EXPECT_EQ(attempt.waitForEnd(10s), c.reason);
  }
}

// A sign-in that never completes leaves no memory behind, whether the connection is dropped
// while it waits for the server's answer or the server goes away first.
TEST(StropheConnectionTest, ASignInCutShortAtItsAuthenticationLeavesNothingBehind) {
  for (const bool serverCloses : {false, true}) {
    SCOPED_TRACE(serverCloses ? "the server goes away" : "the connection is dropped");
    ScriptedServer server(kScram, serverCloses ? ScriptedServer::AtAuth::kClose : ScriptedServer::AtAuth::kSilent);
    {
      Attempt attempt(server);
      ASSERT_TRUE(server.waitForAuth(10s));
      if (serverCloses) EXPECT_EQ(attempt.waitForEnd(10s), XmppStream::EndReason::kNetwork);
    }
    if (&__lsan_do_recoverable_leak_check != nullptr) {
      EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the leak is reported above";
    }
  }
}

}  // namespace
}  // namespace qkl::testing
