/*
 * Runs the IM client against a live XMPP server on loopback and judges it by the lines its
 * delegate writes to an EventLog, by what a bare XMPP peer receives and by the client's own state.
 * Client calls run on a ThreadMainQueue through onMain, while the test thread waits for log lines
 * or futures. The server lives as long as the suite, whereas the queue and the clients are made
 * anew for each test. Connection loss comes from stopping the server, from a proxy that stops
 * passing bytes or from a port where nothing listens. Picture tests add an object storage on
 * loopback, and restart tests open the same store folder with a second client.
 */
#include "im/StropheImClient.h"

#include <gtest/gtest.h>

#include "ImPeer.h"
#include "ImServer.h"
#include "ImTesting.h"
#include "im/ImStanzas.h"
#include "im/xmpp/StropheConnection.h"
#include "storage/OrderedStore.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "devserver/storage/ObjectStorageService.h"
#include "foundation/Uuid.h"
#include "platform/CurlHttpClient.h"
#include "platform/JpegScaler.h"
#include "platform/ObjectStorageClient.h"

namespace qkl::testing {
namespace {

using imserver::ImPeer;
using imserver::ImServer;
using namespace std::chrono_literals;

// A client over libstrophe streams, as the program makes it once its XMPP library is loaded.
std::shared_ptr<StropheImClient> createClient(StropheImClient::Settings settings) {
  // Only a missing factory is filled in. The test of a client without an XMPP library therefore
  // calls StropheImClient::create itself, or its null factory would be replaced here.
  if (!settings.openStream) settings.openStream = makeStropheStream;
  return StropheImClient::create(std::move(settings));
}

// One prosody for the whole suite (it takes seconds to start); each test uses users of its own.
class StropheImClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ImServer::Options options;
    // The server's state outlives a test and some ids recur (30009 signs in in three tests), so a
    // test that counts messages has to count by message id or use a pair of users that no other
    // test pairs.
    options.users = {"20001", "20002", "20011", "20021", "30001", "30002", "30003", "30004", "30005", "30006", "30007", "30008", "30009", "30010", "30011", "30012", "30013", "30014", "30015"};
    // 20001 is in both rooms and 20011 in class301 alone. The group test relies on this: it
    // expects two groups for the first and one for the second.
    options.rooms = {{"class301", "三年级一班", {"20001", "20011", "20021"}}, {"class302", "三年级二班", {"20001", "20002"}}};
    std::string error;
    // A static raw pointer holds the server, so release() passes ownership to TearDownTestSuite,
    // which deletes it. If the start fails the pointer is null, and the assertion in SetUp then
    // stops each test before it uses the server.
    server_ = ImServer::start(options, &error).release();
    ASSERT_NE(server_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(server_, nullptr);
    // The queue that was current before is kept, and TearDown puts it back, so that a test's queue
    // does not stay current after the test.
    previous_ = MainQueue::setCurrent(queue_);
  }
  void TearDown() override {
    // The reference is dropped on the queue, the thread on which the client is used. Sessions
    // local to a test are gone by now, so this is the last reference that the test code holds.
    for (auto& client : clients_) onMain(*queue_, [&] { client.reset(); });
    clients_.clear();
    MainQueue::setCurrent(previous_);
  }

  struct Session {
    std::shared_ptr<StropheImClient> client;
    std::shared_ptr<EventLog> log;
  };
  // Makes a client that points at the suite's server, registers it and attaches a fresh log, all
  // in one turn of the queue. It does not sign in; login() does.
  Session makeClient(StropheImClient::Settings settings = {}) {
    // Host and port are overwritten whatever the caller set. A test that needs another address,
    // such as the proxy's, has to build its client itself.
    settings.host = "127.0.0.1";
    settings.port = server_->port();
    Session session;
    session.log = std::make_shared<EventLog>();
    session.client = onMain(*queue_, [&] {
      auto client = createClient(settings);
      client->registerSDKWithAppKey(server_->domain(), std::nullopt, false);
      client->addDelegate(session.log);
      return client;
    });
    // The fixture holds a second reference, so resetting session.client alone does not end a
    // client. Tests that imitate the program's end must empty this list too.
    clients_.push_back(session.client);
    return session;
  }
  // Logs in and waits for the outcome; the error code, 0 on success.
  int login(const Session& session, const std::string& user, const std::string& password = "") {
    // The callback shares ownership of the promise because it may run after the 20 s wait below
    // has given up and this function has returned.
    auto outcome = std::make_shared<std::promise<int>>();
    onMain(*queue_, [&] {
      // An empty password stands for the server's own, so this helper cannot try a sign-in with an
      // empty one.
      session.client->asyncLogin(user, password.empty() ? server_->password() : password,
                                 [outcome](const auto&, const std::optional<ImError>& error) { outcome->set_value(error ? error->errorCode : 0); });
      return 0;
    });
    auto future = outcome->get_future();
    // -1 means that no answer came. It differs from 0, so a test expecting success fails, but a
    // test that only expects "not 0" accepts it as well.
    if (future.wait_for(20s) != std::future_status::ready) return -1;
    return future.get();
  }
  ImMessagePtr sendText(const Session& session, const std::string& to, const std::string& text, bool group = false) {
    return onMain(*queue_, [&] {
      auto message = session.client->makeMessage(to, {makeTextBody(text)});
      // The type is set before the message is handed over, since the client sends by it: for a
      // group, the recipient is the room's id, such as "class301", and not a user's.
      message->messageType = group ? kImGroupChat : kImChat;
      return session.client->asyncSendMessage(message);
    });
  }
  std::unique_ptr<ImPeer> peer(const std::string& user) {
    auto made = std::make_unique<ImPeer>();
    EXPECT_TRUE(made->connect("127.0.0.1", server_->port(), user + "@" + server_->domain() + "/peer", server_->password()));
    // An XMPP server delivers live messages for a bare address only to resources that have
    // announced presence. Without this the peer would be signed in but receive nothing.
    made->available();
    return made;
  }
  std::vector<ImGroupPtr> fetchGroups(const Session& session) {
    auto outcome = std::make_shared<std::promise<std::vector<ImGroupPtr>>>();
    onMain(*queue_, [&] {
      // The error is not passed on. A failed fetch, like a time-out, shows only in the list that
      // comes back, so callers check its size first.
      session.client->asyncFetchMyGroupsList([outcome](const auto& groups, const auto&) { outcome->set_value(groups); });
      return 0;
    });
    auto future = outcome->get_future();
    if (future.wait_for(20s) != std::future_status::ready) return {};
    return future.get();
  }

  // Restarts the server while the clients' thread waits, so that no retry of theirs meets it
  // half-started: its port opens before it takes sign-ins, and a refusal then would end a session
  // for good. (The server is started from this thread, which outlives the test: it ends with the
  // thread that started it.)
  bool restartHoldingClients(std::string* error) {
    // The queued task refers to this promise on the stack. That holds because the function does
    // not go on until the task has set it. The other promise is reached through a shared future
    // copied into the task, so its state outlives this function.
    std::promise<void> holding;
    std::promise<void> restarted;
    auto resume = restarted.get_future().share();
    queue_->post([&holding, resume] {
      holding.set_value();
      resume.wait();
    });
    // Without this wait the restart could begin while the queue is still working through earlier
    // tasks, a client's retry among them.
    holding.get_future().wait();
    const bool ok = server_->restart(error);
    // Set whether or not the restart succeeded; otherwise the queue's thread would stay blocked
    // and the next onMain would never return.
    restarted.set_value();
    return ok;
  }

  static ImServer* server_;
  std::shared_ptr<ThreadMainQueue> queue_ = std::make_shared<ThreadMainQueue>("im.test.main");
  std::shared_ptr<MainQueue> previous_;
  std::vector<std::shared_ptr<StropheImClient>> clients_;
};

ImServer* StropheImClientTest::server_ = nullptr;

// A loopback TCP proxy in front of the server whose open connections can be stalled: bytes stop
// moving both ways, the sockets stay open, as on a network that silently drops everything. New
// connections pass.
class StallingProxy {
 public:
  explicit StallingProxy(unsigned short target) : target_(target) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 8);
    // The address was bound with port 0, which lets the system pick a free port. getsockname reads
    // back which one it was.
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last because it uses the listener at once, and the port is not written
    // again after this point.
    thread_ = std::thread([this] { run(); });
  }
  ~StallingProxy() {
    // The join has to come before the sockets are closed, since the thread polls them and owns the
    // list of pairs until it ends. The 50 ms limit on its poll lets it notice the flag even when
    // no traffic wakes it.
    stop_ = true;
    thread_.join();
    close(listener_);
    for (auto& [a, b, stalled] : pairs_) {
      close(a);
      close(b);
    }
  }
  unsigned short port() const { return port_; }
  // Returns once the proxy's thread has stalled them, so that nothing sent afterwards passes.
  void stallOpenConnections() {
    // The flag is a handshake: the proxy's thread marks the pairs and then clears it. Marking and
    // forwarding happen on that one thread, so no forwarding is half done when the flag falls.
    // Pairs accepted later start unstalled, which is what lets a reconnection through.
    stallRequested_ = true;
    while (stallRequested_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

 private:
  void run() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Writing to a socket whose other end has closed raises SIGPIPE, which would end the whole
    // test program. With the signal blocked in this thread, write returns an error instead and the
    // pair is marked as stalled.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!stop_) {
      if (stallRequested_) {
        for (auto& pair : pairs_) std::get<2>(pair) = true;
        stallRequested_ = false;
      }
      // The list is rebuilt on each turn in a fixed order: the listener at 0, then two entries for
      // each pair. Side s of pair i is at 1 + 2i + s, so the second side of the second pair is at
      // 4. The forwarding loop below depends on this order.
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (auto& [a, b, stalled] : pairs_) {
        // poll skips an entry with a negative descriptor and reports no events for it. The entry
        // stays so that the indexes hold, and unread bytes on a stalled socket do not make poll
        // return at once again and again.
        fds.push_back({stalled ? -1 : a, POLLIN, 0});
        fds.push_back({stalled ? -1 : b, POLLIN, 0});
      }
      poll(fds.data(), fds.size(), 50);
      if (fds[0].revents & POLLIN) {
        int client = accept(listener_, nullptr, nullptr);
        int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(target_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
          pairs_.emplace_back(client, server, false);
        } else {
          // With no server behind the proxy, the client's connection is closed at once, so it sees
          // a connection that ends and not a stalled one.
          close(client);
          close(server);
        }
        // A pair may just have been added that has no entries in fds, so the loop below would read
        // past the end of the list. Waiting sockets are reported again by the next poll.
        continue;
      }
      for (size_t i = 0; i < pairs_.size(); ++i) {
        auto& [a, b, stalled] = pairs_[i];
        for (int side = 0; side < 2; ++side) {
          // POLLHUP counts too, so that the end of a connection reaches read, which then returns
          // 0.
          if (!(fds[1 + i * 2 + side].revents & (POLLIN | POLLHUP))) continue;
          char buffer[16384];
          const ssize_t n = read(side == 0 ? a : b, buffer, sizeof buffer);
          if (n <= 0) {
            stalled = true;  // an ended side: stop moving bytes
            continue;
          }
          if (write(side == 0 ? b : a, buffer, static_cast<size_t>(n)) < 0) stalled = true;
        }
      }
    }
  }

  unsigned short target_;
  unsigned short port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stallRequested_{false};
  std::vector<std::tuple<int, int, bool>> pairs_;  // the proxy thread's only
  std::thread thread_;
};

// The plain path of a text: the receiver is online before the send, so the message arrives live,
// and one id is followed from the sender's log to the stanza that the peer gets.
TEST_F(StropheImClientTest, ATextReachesABarePeerOnceAndBecomesDeliveredUnderItsId) {
  auto receiver = peer("30001");
  auto sender = makeClient();
  ASSERT_EQ(login(sender, "30002"), 0);
  EXPECT_TRUE(sender.log->waitFor("login"));

  // The text holds characters that XML must escape, both quotes and Chinese, so a missing or
  // doubled escape would show in the body that arrives.
  auto message = sendText(sender, "30001", "你好 <&> \"'");
  // The number at the end of these log lines is the delivery state: 1 while the message is on its
  // way, 2 once delivered, 3 when it has failed.
  EXPECT_TRUE(sender.log->waitFor("will send " + message->messageId + " 1"));
  EXPECT_TRUE(sender.log->waitFor("sent " + message->messageId + " 2"));
  auto got = receiver->nextMessage();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->attr("id"), message->messageId);
  ASSERT_TRUE(got->child("origin-id", stanzas::kStanzaIdNs));
  EXPECT_EQ(got->child("origin-id", stanzas::kStanzaIdNs)->attr("id"), message->messageId);
  EXPECT_EQ(got->child("body")->innerText(), "你好 <&> \"'");
  // The sender's address arrives with a resource that the test does not know, so only the part
  // before it is compared.
  EXPECT_EQ(stanzas::bareOf(got->attr("from")), "30002@" + server_->domain());
}

TEST_F(StropheImClientTest, WithoutAnXmppLibraryALoginFailsAsAnUnreachableServerAndTheNextOneTriesAgain) {
  // Counted in an atomic behind a shared pointer, because the factory copies kept by the clients
  // may run on another thread and outlive this scope.
  auto calls = std::make_shared<std::atomic<int>>(0);
  struct Case {
    const char* name;
    XmppStreamFactory openStream;
    // Two logins give two calls: a failed sign-in does not keep the next one from asking the
    // factory again. The hour-long wait before a retry keeps automatic attempts out of the count.
    int factoryCalls;  // after two logins
  } cases[] = {
      {"no factory", nullptr, 0},
      {"a factory that makes no stream", [calls](XmppStream::Events) -> std::unique_ptr<XmppStream> { ++*calls; return nullptr; }, 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    *calls = 0;
    StropheImClient::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = server_->port();
    settings.openStream = c.openStream;
    settings.firstBackoff = std::chrono::hours(1);  // no retry within the test
    Session session{nullptr, std::make_shared<EventLog>()};
    session.client = onMain(*queue_, [&] {
      // Made without createClient, which would put the libstrophe factory in place of the null
      // one.
      auto client = StropheImClient::create(settings);
      client->registerSDKWithAppKey(server_->domain(), std::nullopt, false);
      client->addDelegate(session.log);
      return client;
    });
    clients_.push_back(session.client);
    EXPECT_EQ(login(session, "30007"), kImErrorConnectionFailure);
    EXPECT_EQ(login(session, "30007"), kImErrorConnectionFailure);
    EXPECT_EQ(*calls, c.factoryCalls);
    EXPECT_FALSE(onMain(*queue_, [&] { return session.client->isConnected() || session.client->isLoggedIn(); }));
  }
}

TEST_F(StropheImClientTest, AFirstSignInThatFindsNoServerSignsInByItselfOnceTheServerIsBack) {
  struct Case {
    const char* name;
    std::chrono::milliseconds firstBackoff;
    bool networkBack;  // the retry waits for the network's return
  } cases[] = {{"after its wait", 200ms, false}, {"when the network comes back", std::chrono::hours(1), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StropheImClient::Settings settings;
    settings.firstBackoff = c.firstBackoff;
    auto session = makeClient(settings);
    server_->stop();
    // The login reports the failure at once, yet the client goes on trying by itself. Each case
    // has its own user because the first case's client is still alive during the second, and two
    // clients of one user would push each other off the server.
    EXPECT_EQ(login(session, c.networkBack ? "30013" : "30012"), kImErrorConnectionFailure);
    EXPECT_FALSE(onMain(*queue_, [&] { return session.client->isLoggedIn(); }));
    std::string error;
    ASSERT_TRUE(restartHoldingClients(&error)) << error;
    if (c.networkBack) {
      // With an hour to wait, a login in this half second could only come from a retry that
      // ignored the wait. After that only networkAvailable() can bring the sign-in about within
      // the test.
      std::this_thread::sleep_for(500ms);
      EXPECT_EQ(session.log->count("login"), 0u) << "no retry before the network is back";
      onMain(*queue_, [&] {
        session.client->networkAvailable();
        return 0;
      });
    }
    EXPECT_TRUE(session.log->waitFor("login", 20s)) << "signed in without a new sign-in";
    EXPECT_TRUE(onMain(*queue_, [&] { return session.client->isLoggedIn() && session.client->isConnected(); }));
  }
}

// Both sides sign in before the send, so the message arrives live and raises the unread count of a
// conversation that the reader has not opened.
TEST_F(StropheImClientTest, ReadingAConversationWithUnreadMessagesAnnouncesTheChangeOnce) {
  auto sender = makeClient();
  ASSERT_EQ(login(sender, "30014"), 0);
  auto reader = makeClient();
  ASSERT_EQ(login(reader, "30015"), 0);
  ASSERT_TRUE(reader.log->waitFor("login"));
  std::this_thread::sleep_for(1s);  // the reader's archive read and presence
  sendText(sender, "30015", "未读");
  ASSERT_TRUE(reader.log->waitFor("received 30014 30014 未读"));
  ASSERT_TRUE(reader.log->waitFor("unread"));
  // The events so far are the baseline. If there was one, the first reading must bring the count
  // to two and the second reading must leave it there.
  const size_t before = reader.log->count("unread");
  auto markRead = [&] {
    onMain(*queue_, [&] {
      reader.client->markAllMessagesAsRead(reader.client->conversationForChatter("30014", kImChat));
      return 0;
    });
  };
  markRead();
  EXPECT_TRUE(reader.log->waitFor("unread", 5s, before + 1));
  EXPECT_EQ(onMain(*queue_, [&] { return reader.client->conversationForChatter("30014", kImChat)->unreadMessagesCount; }), 0);
  markRead();
  // That something does not happen can only be seen by waiting: a wrong second announcement gets
  // this long to show up.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(reader.log->count("unread"), before + 1) << "nothing was unread the second time";
}

TEST_F(StropheImClientTest, ASecondLoginEndsTheFirstAsAnotherDeviceWithoutReconnection) {
  auto first = makeClient();
  ASSERT_EQ(login(first, "30003"), 0);
  auto second = makeClient();
  ASSERT_EQ(login(second, "30003"), 0);
  EXPECT_TRUE(first.log->waitFor("elsewhere"));
  // Long enough for a wrong reconnection by the first client to show. It would push the second one
  // off, which the checks below would see in both clients.
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(onMain(*queue_, [&] { return first.client->isLoggedIn(); }));
  EXPECT_TRUE(onMain(*queue_, [&] { return second.client->isConnected(); })) << "the first never came back to take over";
  EXPECT_EQ(second.log->count("elsewhere"), 0u);

  auto refused = makeClient();
  EXPECT_EQ(login(refused, "30004", "wrong-password"), kImErrorAuthenticationFailed);
  std::this_thread::sleep_for(1500ms);
  // The whole log is compared, not just searched, so a second failed attempt or any other event in
  // the meantime fails the test as well.
  EXPECT_EQ(refused.log->events(), (std::vector<std::string>{"login error " + std::to_string(kImErrorAuthenticationFailed)}))
      << "no reconnection after a refused password";
}

// Sends the same kind of command element from the administrator and from an ordinary user, so that
// the sender is what decides whether the client acts on it.
TEST_F(StropheImClientTest, CommandsAreObeyedFromTheAdministratorOnly) {
  auto client = makeClient();
  ASSERT_EQ(login(client, "30005"), 0);
  std::string error;
  ASSERT_TRUE(server_->sendCommandAsAdmin("30005", "2", &error)) << error;
  // Live, or with the offline batch when it came before the client said it was available.
  EXPECT_TRUE(client.log->waitForAny({"command 2", "offline command 2"})) << ::testing::PrintToString(client.log->events());

  // The same element from a user is ignored.
  auto forger = peer("30006");
  XmlNode message("message", {{"type", "chat"}, {"to", "30005@" + server_->domain()}, {"id", "forged"}});
  message.addText("command", "0").attributes["xmlns"] = stanzas::kCommandNs;
  forger->send(std::move(message));
  // The ping follows the forged message on the same stream, and an XMPP server handles the stanzas
  // of one stream in order. This puts the forged message ahead of the administrator's next
  // command.
  forger->iq(stanzas::ping(server_->domain()));
  ASSERT_TRUE(server_->sendCommandAsAdmin("30005", "3", &error)) << error;
  // Command 3 was sent after the forged one, so its arrival marks the point from which a missing
  // "command 0" means that it was ignored and not merely late.
  EXPECT_TRUE(client.log->waitFor("command 3"));
  EXPECT_EQ(client.log->count("command 0"), 0u);
}

TEST_F(StropheImClientTest, GroupsListOnlyRoomsWithTheUserAndGroupSendsAreReflectedAsDelivered) {
  auto teacher = makeClient();
  ASSERT_EQ(login(teacher, "20001"), 0);
  auto groups = fetchGroups(teacher);
  ASSERT_EQ(groups.size(), 2u);
  // Sorted by id because the order of the fetched list is not something the test relies on.
  std::map<std::string, ImGroupPtr> byId;
  for (const auto& group : groups) byId[group->groupId] = group;
  ASSERT_TRUE(byId.count("class301"));
  EXPECT_EQ(byId["class301"]->groupSubject, "三年级一班");
  auto& members = byId["class301"]->members;
  EXPECT_NE(std::find(members.begin(), members.end(), "20011"), members.end());
  // The administrator is among the members although the list given to the server at the start does
  // not name it.
  EXPECT_NE(std::find(members.begin(), members.end(), "admin"), members.end());

  auto parent = makeClient();
  ASSERT_EQ(login(parent, "20011"), 0);
  auto parentGroups = fetchGroups(parent);
  ASSERT_EQ(parentGroups.size(), 1u) << "a non-member does not list class302";
  EXPECT_EQ(parentGroups[0]->groupId, "class301");
  std::this_thread::sleep_for(500ms);  // both joined

  auto message = sendText(teacher, "class301", "明天春游", true);
  // A room sends each message back to its sender, and that copy is what confirms a group message.
  EXPECT_TRUE(teacher.log->waitFor("sent " + message->messageId + " 2"));
  // A line for an incoming text gives the conversation, the sender and the text. In a group the
  // first two differ; in a chat with one person both are that person's id.
  EXPECT_TRUE(parent.log->waitFor("received class301 20001 明天春游"));

  // A member of class302 who takes another's id as nickname is still told apart by real JID.
  auto impostor = peer("20002");
  // The peer signs in as 20002 but enters the room under the nickname 20011. The teacher's log
  // must name 20002, so the sender cannot have been taken from the nickname.
  impostor->send(stanzas::joinRoom("class302@" + server_->groupDomain() + "/20011"));
  XmlNode text("message", {{"type", "groupchat"}, {"to", "class302@" + server_->groupDomain()}, {"id", "nick-1"}});
  text.addText("body", "我是谁");
  impostor->send(std::move(text));
  EXPECT_TRUE(teacher.log->waitFor("received class302 20002 我是谁"));
  EXPECT_EQ(parent.log->count("received class302 20002 我是谁"), 0u) << "a non-member reads nothing of the room";
}

TEST_F(StropheImClientTest, MessagesForAnOfflineUserArriveAsTheOfflineBatchAfterItsLogin) {
  auto sender = makeClient();
  ASSERT_EQ(login(sender, "20021"), 0);
  auto first = sendText(sender, "20002", "一");
  auto second = sendText(sender, "20002", "二");
  // The receiver is not signed in yet, so "delivered" here means that the server has taken the
  // message, not that the other person has it. The messages go out in order, so waiting for the
  // second covers the first.
  EXPECT_TRUE(sender.log->waitFor("sent " + second->messageId + " 2"));

  auto receiver = makeClient();
  ASSERT_EQ(login(receiver, "20002"), 0);
  EXPECT_TRUE(receiver.log->waitFor("offline 20021 20021 二"));
  EXPECT_EQ(receiver.log->count("offline 20021 20021 一"), 1u);
  // The messages can reach the client by two ways, the archive and the server's offline store. The
  // pause leaves time for the second copy, which must not be logged as a new message.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(receiver.log->count("received 20021 20021 一"), 0u) << "the server's offline copy is dropped as a repeat";
}

TEST_F(StropheImClientTest, AMessageSentWhileTheServerIsDownIsDeliveredOnceAfterItComesBack) {
  StropheImClient::Settings settings;
  // Short times let the client notice the lost server within the waits of this test.
  settings.keepAlive = 1s;
  settings.pingTimeout = 1s;
  auto sender = makeClient(settings);
  ASSERT_EQ(login(sender, "30006"), 0);
  server_->stop();
  auto message = sendText(sender, "30001", "断线重发");
  EXPECT_TRUE(sender.log->waitFor("login error " + std::to_string(kImErrorConnectionFailure), 10s)) << "the first failed attempt";
  std::string error;
  ASSERT_TRUE(restartHoldingClients(&error)) << error;
  EXPECT_TRUE(sender.log->waitFor("login", 20s));
  EXPECT_TRUE(sender.log->waitFor("sent " + message->messageId + " 2", 20s));

  // The peer signs in only now, so it gets what the server kept for its user. Only stanzas with
  // this message's id are counted, since other tests also write to 30001, and the loop ends after
  // 3 s of silence.
  auto receiver = peer("30001");
  int copies = 0;
  while (auto got = receiver->nextMessage(3s)) copies += got->attr("id") == message->messageId;
  EXPECT_EQ(copies, 1);
}

TEST_F(StropheImClientTest, AStalledConnectionIsDetectedAndTheQueueSentAfterReconnection) {
  StallingProxy proxy(server_->port());
  StropheImClient::Settings settings;
  settings.keepAlive = 500ms;
  settings.pingTimeout = 1s;
  // This client never signs in. It serves to fill the session, whose log is then handed to the
  // client that replaces it, while the fixture keeps the unused one until the end.
  auto sender = makeClient(settings);
  onMain(*queue_, [&] {
    // Through the proxy: the client's settings are fixed when it is made.
    sender.client.reset();
    auto through = settings;
    through.host = "127.0.0.1";
    through.port = proxy.port();
    sender.client = createClient(through);
    sender.client->registerSDKWithAppKey(server_->domain(), std::nullopt, false);
    sender.client->addDelegate(sender.log);
    clients_.push_back(sender.client);
    return 0;
  });
  ASSERT_EQ(login(sender, "30004"), 0);
  // The peer connects straight to the server, so the stall hits the sender alone.
  auto receiver = peer("30005");
  // Stalled before the send: the message is written to a connection that still looks open, so only
  // an unanswered ping can reveal the loss. The new connection passes through the same proxy.
  proxy.stallOpenConnections();
  auto message = sendText(sender, "30005", "卡住之后");
  EXPECT_TRUE(sender.log->waitFor("sent " + message->messageId + " 2", 20s)) << "the keep-alive noticed the stall and reconnected";
  int copies = 0;
  while (auto got = receiver->nextMessage(2s)) copies += got->attr("id") == message->messageId;
  EXPECT_EQ(copies, 1);
}

// The first client logs off before it sends, so the message can only go to the queue in the store.
// The second client opens the same store and must send it under its old id.
TEST_F(StropheImClientTest, AClientRestartedWithAQueuedMessageSendsItAfterLogin) {
  const auto folder = std::filesystem::temp_directory_path() / ("qkl-im-restart-" + lowercaseUuidString());
  StropheImClient::Settings settings;
  // The folder is captured by value because the client keeps this function beyond the scope that
  // made it. The store's name contains the user, so only the same user finds the queue again.
  settings.openStore = [folder](const std::string& user) { return OrderedStore::openAt(folder, "IMStore_" + user); };
  std::string messageId;
  {
    auto first = makeClient(settings);
    ASSERT_EQ(login(first, "30003"), 0);
    onMain(*queue_, [&] {
      first.client->logoff(true);
      return 0;
    });
    messageId = sendText(first, "30002", "重启后发送")->messageId;
    EXPECT_TRUE(first.log->waitFor("will send " + messageId + " 1"));
    onMain(*queue_, [&] {
      for (auto& client : clients_) client.reset();
      clients_.clear();
      // The session holds a reference of its own besides the fixture's list. Both have to go, on
      // the queue, so that the first client has ended before the second opens the store.
      first.client.reset();
      return 0;
    });
  }
  auto receiver = peer("30002");
  auto second = makeClient(settings);
  ASSERT_EQ(login(second, "30003"), 0);
  EXPECT_TRUE(second.log->waitFor("sent " + messageId + " 2"));
  int copies = 0;
  while (auto got = receiver->nextMessage(2s)) copies += got->attr("id") == messageId;
  EXPECT_EQ(copies, 1);
  onMain(*queue_, [&] {
    for (auto& client : clients_) client.reset();
    clients_.clear();
    return 0;
  });
  std::filesystem::remove_all(folder);
}

// Goes through three clients on one store: the first leaves a message on its way, the second lets
// it time out, and the third reaches the server and sends it without being asked to.
TEST_F(StropheImClientTest, AMessageRestoredOnItsWayShowsFailedAfterTheTimeOutWithoutAServerAndStaysQueued) {
  const auto folder = std::filesystem::temp_directory_path() / ("qkl-im-restored-" + lowercaseUuidString());
  // A loopback port where nothing listens: no sign-in ever answers.
  const int closed = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length);
  const unsigned short deadPort = ntohs(address.sin_port);
  // The system chose the port while the socket was bound. Once the socket is closed nothing
  // listens there, and a connection to it is refused.
  close(closed);

  StropheImClient::Settings settings;
  settings.openStore = [folder](const std::string& user) { return OrderedStore::openAt(folder, "IMStore_" + user); };
  // Makes a client for the dead port with its own limit for the confirmation. makeClient supplies
  // the session and its log, but its client points at the real server and is replaced.
  auto unreachable = [&](std::chrono::milliseconds ackTimeout) {
    auto session = makeClient(settings);
    onMain(*queue_, [&] {
      auto through = settings;
      through.host = "127.0.0.1";
      through.port = deadPort;
      through.ackTimeout = ackTimeout;
      session.client = createClient(through);
      session.client->registerSDKWithAppKey(server_->domain(), std::nullopt, false);
      session.client->addDelegate(session.log);
      clients_.push_back(session.client);
      return 0;
    });
    return session;
  };
  auto endAll = [&] {
    onMain(*queue_, [&] {
      for (auto& client : clients_) client.reset();
      clients_.clear();
      return 0;
    });
  };

  std::string messageId;
  {
    // A minute is far longer than this block lasts, so the message is stored as still on its way
    // and not as failed.
    auto first = unreachable(60s);
    EXPECT_NE(login(first, "30009"), 0);
    messageId = sendText(first, "30001", "重启后仍在发送")->messageId;
    EXPECT_TRUE(first.log->waitFor("will send " + messageId + " 1"));
    // The session's reference goes first, while the fixture's list still holds the client, so that
    // the last one is dropped on the queue by endAll.
    first.client.reset();
    endAll();
  }
  // Restarted with the message still on its way and no server: it shows failed once the
  // time-out has passed, as a fresh send would.
  {
    auto second = unreachable(1s);
    EXPECT_NE(login(second, "30009"), 0);
    // No one sends anything in this block. The line can only come from the message read back from
    // the store, whose time-out has to start again with the new client.
    EXPECT_TRUE(second.log->waitFor("sent " + messageId + " 3", 20s));
    auto stored = onMain(*queue_, [&] {
      auto messages = second.client->loadMessages(second.client->conversationForChatter("30001", kImChat), 10, std::numeric_limits<int64_t>::max());
      return messages.empty() ? nullptr : messages.back();
    });
    ASSERT_TRUE(stored);
    // The failure is also read from the conversation, so the state has changed there as well and
    // not just in the event.
    EXPECT_EQ(stored->deliveryState, kImDeliveryFailed);
    second.client.reset();
    endAll();
  }
  // Still queued: the next sign-in that reaches the server sends it.
  auto third = makeClient(settings);
  ASSERT_EQ(login(third, "30009"), 0);
  EXPECT_TRUE(third.log->waitFor("sent " + messageId + " 2", 20s));
  endAll();
  std::filesystem::remove_all(folder);
}

// The object storage of the development server on loopback, with the settings of a client that
// sends and receives pictures through it.
class PictureStorage {
 public:
  PictureStorage() {
    devserver::ObjectStorageService::Options options;
    options.accessKeyId = "AKIDLOOPBACK0002";
    options.accessKeySecret = randomText(30);
    options.buckets = {"images", "avatars"};
    service_ = std::make_unique<devserver::ObjectStorageService>(options);
    const int port = service_->listen();
    // The port is known only after listen(), so the endpoint is put together here. The host is a
    // name because the bucket is put in front of it, as in images.localhost.
    config_.endpoint = "http://localhost:" + std::to_string(port);
    config_.accessKeyId = options.accessKeyId;
    config_.accessKeySecret = options.accessKeySecret;
    config_.imageBucket = "images";
    config_.avatarBucket = "avatars";
    config_.requestTimeout = std::chrono::seconds(20);
    folder_ = std::filesystem::temp_directory_path() / ("qkl-im-pictures-" + lowercaseUuidString());
  }
  ~PictureStorage() {
    // This drops only the object's own reference; the settings it has handed out hold theirs.
    http_.reset();
    service_->stop();
    std::filesystem::remove_all(folder_);
  }
  // Takes the configuration as an argument so that a test can sign wrongly or use another endpoint
  // and still share the HTTP client and the media folder.
  StropheImClient::Settings settings(ObjectStorageConfig config) const {
    StropheImClient::Settings settings;
    settings.objectStorage = std::make_shared<ObjectStorageClient>(config, http_);
    settings.http = http_;
    const auto folder = folder_;
    settings.mediaFolder = [folder](const std::string& user) { return folder / user; };
    return settings;
  }
  StropheImClient::Settings settings() const { return settings(config_); }
  const ObjectStorageConfig& config() const { return config_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::unique_ptr<devserver::ObjectStorageService> service_;
  ObjectStorageConfig config_;
  std::shared_ptr<HttpClient> http_ = std::make_shared<CurlHttpClient>();
  std::filesystem::path folder_;
};

// Makes a picture with values running from 0 to 250 over and over, so it is not one flat colour.
// The width is widened before the multiplication so that the size is not worked out in int. An
// empty string means that the encoding failed.
std::string jpegOf(int width, int height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height * 3, 0);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i % 251);
  auto bytes = JpegScaler::encode(image, 0.9);
  return bytes ? toString(*bytes) : std::string();
}

TEST_F(StropheImClientTest, APictureIsUploadedSentWithItsAddressesAndTheReceiverFetchesItsThumbnail) {
  PictureStorage storage;
  auto sender = makeClient(storage.settings());
  auto receiver = makeClient(storage.settings());
  ASSERT_EQ(login(sender, "30007"), 0);
  ASSERT_EQ(login(receiver, "30008"), 0);

  const std::string jpeg = jpegOf(640, 480);
  ASSERT_FALSE(jpeg.empty());
  auto message = onMain(*queue_, [&] {
    auto built = sender.client->makeMessage("30008", {makeImageBody(makeImageObject(jpeg, "image.jpg", nullptr))});
    return sender.client->asyncSendMessage(built);
  });
  EXPECT_TRUE(sender.log->waitFor("sent " + message->messageId + " 2", 30s));
  // Fetched on the queue, where the client changes the message. The fields are read after the
  // "sent" line, when the upload has filled them in.
  auto body = onMain(*queue_, [&] { return message->firstBody(); });
  EXPECT_EQ(body->width, 640);
  EXPECT_EQ(body->height, 480);
  EXPECT_TRUE(std::filesystem::exists(body->localPath));
  EXPECT_TRUE(std::filesystem::exists(body->thumbnailLocalPath));
  EXPECT_TRUE(onMain(*queue_, [&] { return sender.client->isImageUrl(body->remotePath) && sender.client->isImageUrl(body->thumbnailRemotePath); }));
  // Only the user's own media files open: not another user's, not a path that climbs out.
  const auto own = storage.folder() / "30007";
  // The third path begins with the user's own folder as text but leads to another user's, so a
  // comparison of the beginnings alone would let it through. The folder itself is refused too,
  // because it is no file.
  for (const auto& [pathCase, opens] : std::vector<std::pair<std::string, bool>>{{body->localPath, true},
                                                                            {(storage.folder() / "30008" / "a.jpg").string(), false},
                                                                            {(own / ".." / "30008" / "a.jpg").string(), false},
                                                                            {own.string(), false},
                                                                            {"/etc/passwd", false}}) {
    const std::string& path = pathCase;  // clang 14 cannot capture a structured binding
    EXPECT_EQ(onMain(*queue_, [&] { return sender.client->isMediaFile(path); }), opens) << path;
  }

  // A picture's line ends after the sender, as it has no text; hence the space at the end of the
  // expected line.
  ASSERT_TRUE(receiver.log->waitFor("received 30007 30007 ", 30s));
  auto got = onMain(*queue_, [&] {
    auto conversation = receiver.client->conversationForChatter("30007", kImChat);
    auto messages = receiver.client->loadMessages(conversation, 10, std::numeric_limits<int64_t>::max());
    return messages.empty() ? nullptr : messages.back();
  });
  ASSERT_TRUE(got);
  ASSERT_EQ(got->firstBody()->kind, ImBodyKind::kImage);
  EXPECT_EQ(got->firstBody()->remotePath, body->remotePath);
  EXPECT_EQ(got->firstBody()->width, 640);

  auto fetched = std::make_shared<std::promise<std::optional<ImError>>>();
  onMain(*queue_, [&] {
    receiver.client->asyncFetchMessageThumbnail(got, [fetched](const ImMessagePtr&, const std::optional<ImError>& error) { fetched->set_value(error); });
    return 0;
  });
  auto outcome = fetched->get_future();
  ASSERT_EQ(outcome.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(outcome.get());
  auto thumbnail = onMain(*queue_, [&] { return got->firstBody()->thumbnailLocalPath; });
  // rfind from position 0 is a test for the beginning: the thumbnail must lie in the receiver's
  // folder, not in the sender's, although both clients share one parent folder.
  EXPECT_EQ(thumbnail.rfind((storage.folder() / "30008").string(), 0), 0u) << thumbnail;
  auto decoded = JpegScaler::decodeFile(thumbnail);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, StropheImClient::kThumbnailSide);
  // The shape of 640 by 480 is kept: a height of 150 goes with a width of 200, since 200 * 480 /
  // 640 = 150.
  EXPECT_EQ(decoded->height, 150);
  // The fetched path is kept: the conversation read again shows it.
  auto stored = onMain(*queue_, [&] {
    auto messages = receiver.client->loadMessages(receiver.client->conversationForChatter("30007", kImChat), 10, std::numeric_limits<int64_t>::max());
    return messages.back()->firstBody()->thumbnailLocalPath;
  });
  EXPECT_EQ(stored, thumbnail);
}

TEST_F(StropheImClientTest, APictureFromAnotherAddressShowsNothingAndIsNotFetched) {
  PictureStorage storage;
  auto receiver = makeClient(storage.settings());
  ASSERT_EQ(login(receiver, "30009"), 0);
  auto sender = peer("30007");
  const std::string bucket = "http://images." + storage.config().endpoint.substr(7) + "/";
  for (const std::string& url : std::vector<std::string>{"http://elsewhere.test/a.jpg", bucket + "../secret", "file:///etc/passwd", bucket + "a/b.jpg"}) {
    // A bare peer can send addresses that the client itself would not. Each stanza has a new id,
    // as repeated ones would be dropped and the count of four never reached.
    XmlNode stanza("message", {{"type", "chat"}, {"to", "30009@" + server_->domain()}, {"id", lowercaseUuidString()}});
    stanza.addText("body", "[图片]");
    stanza.add(XmlNode("x", {{"xmlns", stanzas::kOobNs}})).addText("url", url);
    stanza.add(XmlNode("image", {{"xmlns", stanzas::kImageNs}, {"thumbnail", url}, {"width", "10"}, {"height", "10"}}));
    sender->send(stanza);
  }
  ASSERT_TRUE(receiver.log->waitFor("received 30007 30007 ", 30s, 4));
  auto messages = onMain(*queue_, [&] {
    return receiver.client->loadMessages(receiver.client->conversationForChatter("30007", kImChat), 10, std::numeric_limits<int64_t>::max());
  });
  ASSERT_EQ(messages.size(), 4u);
  for (const auto& message : messages) {
    // The message stays in the conversation, but its addresses are emptied, so nothing later on
    // can fetch from them.
    EXPECT_EQ(message->firstBody()->remotePath, "");
    EXPECT_EQ(message->firstBody()->thumbnailRemotePath, "");
    auto fetched = std::make_shared<std::promise<bool>>();
    onMain(*queue_, [&] {
      receiver.client->asyncFetchMessageThumbnail(message, [fetched](const ImMessagePtr&, const std::optional<ImError>& error) { fetched->set_value(!error); });
      return 0;
    });
    // Waits without a limit, so the callback must also run when there is no address to fetch.
    // False means that it reported an error.
    EXPECT_FALSE(fetched->get_future().get());
  }
}

TEST_F(StropheImClientTest, APictureTheStorageRefusesFailsForGoodAndNothingIsSent) {
  PictureStorage storage;
  ObjectStorageConfig wrong = storage.config();
  // The key id stays valid and only the secret is wrong, so the storage answers with a refusal.
  // That is final for the message, unlike a lost connection, after which a text stays queued.
  wrong.accessKeySecret = "not-the-secret";
  auto sender = makeClient(storage.settings(wrong));
  ASSERT_EQ(login(sender, "30009"), 0);
  auto receiver = peer("30008");
  auto message = onMain(*queue_, [&] {
    return sender.client->asyncSendMessage(sender.client->makeMessage("30008", {makeImageBody(makeImageObject(jpegOf(32, 32), "image.jpg", nullptr))}));
  });
  EXPECT_TRUE(sender.log->waitFor("sent " + message->messageId + " 3", 30s));
  auto notAPicture = onMain(*queue_, [&] {
    // The second way to fail: the bytes are no picture. The check at the end covers both messages,
    // because the peer was online before either was sent.
    return sender.client->asyncSendMessage(sender.client->makeMessage("30008", {makeImageBody(makeImageObject("not a jpeg", "image.jpg", nullptr))}));
  });
  EXPECT_TRUE(sender.log->waitFor("sent " + notAPicture->messageId + " 3", 30s));
  EXPECT_FALSE(receiver->nextMessage(2s));
}

TEST_F(StropheImClientTest, APictureWhoseUploadTheProgramsEndCutShortShowsFailedAtTheNextStartAndGoesUpWhenResent) {
  PictureStorage storage;
  // A storage endpoint that takes the connection and never answers: the upload is still on its
  // way when the program ends.
  const int silent = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The system completes connections to a listening socket by itself, up to the backlog. No accept
  // is called, so the upload connects and then waits for an answer.
  ASSERT_EQ(listen(silent, 8), 0);
  socklen_t length = sizeof address;
  getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
  ObjectStorageConfig stalled = storage.config();
  stalled.endpoint = "http://localhost:" + std::to_string(ntohs(address.sin_port));

  // Placed under the storage's folder, so the stores are removed together with it. Both clients
  // get the same function and so open the same store.
  const auto folder = storage.folder() / "stores";
  auto openStore = [folder](const std::string& user) { return OrderedStore::openAt(folder, "IMStore_" + user); };
  StropheImClient::Settings first = storage.settings(stalled);
  first.openStore = openStore;
  std::string messageId;
  {
    auto sender = makeClient(first);
    ASSERT_EQ(login(sender, "30010"), 0);
    messageId = onMain(*queue_, [&] {
      return sender.client->asyncSendMessage(sender.client->makeMessage("30011", {makeImageBody(makeImageObject(jpegOf(64, 48), "image.jpg", nullptr))}))->messageId;
    });
    // The message is on its way but its upload is unanswered. The client is ended right after
    // this, before the 20 s limit on requests can turn the upload into an ordinary failure.
    EXPECT_TRUE(sender.log->waitFor("will send " + messageId + " 1"));
    onMain(*queue_, [&] {
      for (auto& client : clients_) client.reset();
      clients_.clear();
      sender.client.reset();
      return 0;
    });
  }
  close(silent);

  auto receiver = peer("30011");
  StropheImClient::Settings again = storage.settings();
  again.openStore = openStore;
  auto sender = makeClient(again);
  ASSERT_EQ(login(sender, "30010"), 0);
  auto stored = onMain(*queue_, [&] {
    auto messages = sender.client->loadMessages(sender.client->conversationForChatter("30011", kImChat), 10, std::numeric_limits<int64_t>::max());
    return messages.empty() ? nullptr : messages.back();
  });
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->messageId, messageId);
  // A text cut off in this way stays queued and goes out by itself; a picture without a finished
  // upload is shown as failed. The silent second after this checks that it was not sent on its
  // own.
  EXPECT_EQ(stored->deliveryState, kImDeliveryFailed);
  EXPECT_FALSE(receiver->nextMessage(1s));

  onMain(*queue_, [&] { return sender.client->asyncResendMessage(stored); });
  EXPECT_TRUE(sender.log->waitFor("sent " + messageId + " 2", 30s));
  auto got = receiver->nextMessage(20s);
  ASSERT_TRUE(got);
  // The resent message keeps its first id, so the receiver can tell a repeat and the sender's
  // conversation holds one entry for it.
  EXPECT_EQ(got->attr("id"), messageId);
  onMain(*queue_, [&] {
    for (auto& client : clients_) client.reset();
    clients_.clear();
    return 0;
  });
}

}  // namespace
}  // namespace qkl::testing
