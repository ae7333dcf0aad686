// The request envelope the session builds, its fingerprint, and what reaches the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <mutex>

#include "foundation/Clock.h"
#include "foundation/SerialQueue.h"
#include "foundation/VirtualMainQueue.h"
#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "platform/FakeHttpClient.h"
#include "protocol/accounts/AccountsTypes.h"
#include "transport/QKLMessageCipher.h"
#include "transport/QKLThriftSession.h"
#include "transport/QKLThriftURLSession.h"
#include "transport/QNServerAddressManager.h"
#include "transport/SafeDescription.h"
#include "transport/SessionTesting.h"

namespace {

// Holds credentials and a device identifier that a test can change between two calls to see when
// the session reads them. The login name depends on the cookie, so clearing the cookie signs the
// account out entirely. The callbacks do nothing, so a reply cannot alter this state.
class FixedAccount final : public QKLSessionAccount {
 public:
  std::optional<QKLSessionCredentials> cookie;
  std::optional<std::string> device = "0123456789abcdef0123456789abcdef";
  std::optional<QKLSessionCredentials> currentCredentials() override { return cookie; }
  std::string loginAccountName() override { return cookie ? "teacher_wang" : ""; }
  std::optional<std::string> deviceIdentifier() override { return device; }
  void sessionGranted(const QKLSessionCredentials&) override {}
  void sessionUserRenamed(int64_t, const std::string&) override {}
  void loginUserInvalidated() override {}
  void signOutAfterInvalidSession() override {}
};

// Sets up a session over a known bundle and account, so the expected header values can be written
// out as constants. Most tests here call the envelope builders directly and need no reply.
class SessionRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Appid is a number here and a string in a later bundle; both have to reach the header as
    // text.
    qkl::Bundle::setMainBundle(qkl::Bundle(nlohmann::json{
        {"CFBundleShortVersionString", "3.2.1"},
        {"CFBundleVersion", "100"},
        {"Channel", "Linux"},
        {"AppConfig", {{"Appid", 100001}, {"Appkey", "app-key"}, {"MessageBodyKey", "A7F29068373F3DA88FA87FF1"}}}}));
    // Made after the bundle is installed, since the helper takes the body key from it.
    session_ = makeSession();
  }
  void TearDown() override {
    session_.reset();
    qkl::Bundle::resetMainBundle();
  }

  // A session over the fixed account whose posts go to `http` (none: nowhere).
  std::unique_ptr<QKLThriftSession> makeSession(std::shared_ptr<qkl::HttpClient> http = nullptr,
                                                std::shared_ptr<QNAnalysisReporter> analysis = nullptr) {
    // With no client given, posts go to a scripted one that nobody holds or answers.
    if (!http) http = std::make_shared<qkl::FakeHttpClient>();
    return qkl::test::makeScriptedSession(std::move(http), defaults_, account_, std::move(analysis));
  }

  // Changes only what the account answers; the session is not told. It therefore works on a
  // session that already exists and lasts until the cookie is reset.
  void signIn() {
    QKLSessionCredentials cookie;
    cookie.userId = 20001;
    cookie.token = "session-token";
    cookie.refreshToken = "refresh-token";
    cookie.ext = std::map<std::string, std::string>{{"school", "1"}};
    account_->cookie = cookie;
  }

  // The account and the defaults are initialized before SetUp runs, and makeSession() needs both.
  std::shared_ptr<FixedAccount> account_ = std::make_shared<FixedAccount>();
  std::shared_ptr<qkl::UserDefaults> defaults_ = std::make_shared<qkl::UserDefaults>(
      std::filesystem::temp_directory_path() / ("qkl_session_request_" + std::to_string(getpid()) + ".json"));
  std::unique_ptr<QKLThriftSession> session_;
};

TEST_F(SessionRequestTest, TheHeaderCarriesClientDeviceAndSession) {
  signIn();
  auto envelope = session_->createRequest(QKLGetClassListReq());
  auto header = envelope->header();
  // Request IDs come from a counter shared by the process, so this holds only if no header was
  // built before this test.
  EXPECT_EQ(header->requestId(), 1) << "the first header of the process";
  EXPECT_EQ(header->cmdId(), 75);
  EXPECT_EQ(header->requestName(), "GetClassListReq");
  EXPECT_EQ(header->version(), "2.0");
  EXPECT_EQ(header->areaCode(), 1);
  EXPECT_EQ(header->token(), "session-token");
  EXPECT_EQ(header->refresh_token(), "refresh-token");
  EXPECT_EQ(header->accountName(), "teacher_wang");
  EXPECT_EQ(header->userId(), 20001);
  ASSERT_TRUE(header->ext());
  EXPECT_EQ(header->ext()->at("school"), "1");
  EXPECT_EQ(header->appId(), "100001") << "a number in the configuration goes as its text";
  EXPECT_EQ(header->appKey(), "app-key");
  EXPECT_EQ(header->client()->versionName(), "3.2.1.100");
  EXPECT_EQ(header->client()->buildNum(), 100);
  EXPECT_EQ(header->client()->channel(), "Linux");
  EXPECT_EQ(header->device()->imei(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(header->device()->brand(), "Apple");
  EXPECT_EQ(header->device()->deviceType(), 2);
  EXPECT_TRUE(header->net()->userIpIsSet());
  EXPECT_FALSE(header->net()->userIp()) << "set to none, so never written";
  // A bare header draws from the same counter as a full envelope, so it gets the next ID.
  EXPECT_EQ(session_->createHeader()->requestId(), 2);

  // Without a cookie: empty session fields and no extra values.
  account_->cookie.reset();
  auto anonymous = session_->createHeader();
  EXPECT_EQ(anonymous->token(), "");
  EXPECT_EQ(anonymous->userId(), 0);
  EXPECT_FALSE(anonymous->extIsSet());
}

TEST_F(SessionRequestTest, TheHeaderFollowsANewBundleAndANewDeviceIdentifier) {
  auto first = session_->createHeader();
  // Changes parts of a header already handed out. If headers shared their client, device or
  // network objects, these edits would show up in the next one.
  first->client()->setChannel("changed");
  first->device()->setBrand("changed");
  first->net()->setNetType(7);
  auto second = session_->createHeader();
  EXPECT_EQ(second->client()->channel(), "Linux") << "a header's parts are its own";
  EXPECT_EQ(second->device()->brand(), "Apple");
  EXPECT_EQ(second->net()->netType(), 1);

  // Replaced under the same session, which has to pick up the new values. Channel and Appkey are
  // left out, so those fields must become none instead of keeping the earlier bundle's text.
  qkl::Bundle::setMainBundle(qkl::Bundle(nlohmann::json{
      {"CFBundleShortVersionString", "3.3.0"},
      {"CFBundleVersion", "101"},
      {"AppConfig", {{"Appid", "200002"}, {"MessageBodyKey", "A7F29068373F3DA88FA87FF1"}}}}));
  account_->device = "fedcba";
  auto third = session_->createHeader();
  EXPECT_EQ(third->client()->versionName(), "3.3.0.101");
  EXPECT_EQ(third->client()->buildNum(), 101);
  EXPECT_FALSE(third->client()->channel());
  EXPECT_EQ(third->appId(), "200002");
  EXPECT_FALSE(third->appKey());
  EXPECT_EQ(third->device()->imei(), "fedcba");

  // An account without a device identifier leaves the field at none; the previous identifier may
  // not linger.
  account_->device.reset();
  EXPECT_FALSE(session_->createHeader()->device()->imei());
}

TEST_F(SessionRequestTest, SignInGoesWithEmptyTokensWhateverTheCookie) {
  // Gives the account real tokens first, so the empty ones below show that sign-in blanks them.
  // The token still counts as set, so it is written as an empty string and not left out.
  signIn();
  auto envelope = session_->createRequest(QKLLoginReq());
  EXPECT_EQ(envelope->header()->token(), "");
  EXPECT_EQ(envelope->header()->refresh_token(), "");
  EXPECT_TRUE(envelope->header()->tokenIsSet());
}

TEST_F(SessionRequestTest, IdenticalBodiesShareTheFirstId) {
  auto& session = *session_;
  auto request = std::make_shared<QKLGetClassListReq>();
  request->setUserId(7);
  // The three envelopes get IDs 1, 2 and 3 when they are created. fixRequestID() then records a
  // fingerprint with the first ID, finds the same fingerprint for the second and lowers its ID to
  // 1, and leaves the third at 3 because its body differs.
  auto first = session_->createRequest(*request);
  auto second = session_->createRequest(*request);
  request->setUserId(8);
  auto other = session_->createRequest(*request);
  session.fixRequestID(*first);
  session.fixRequestID(*second);
  session.fixRequestID(*other);
  EXPECT_EQ(second->header()->requestId(), first->header()->requestId());
  EXPECT_EQ(other->header()->requestId(), 3);

  std::string digest = qkl::md5Hex(qkl::byteView(*first->body()));
  // The fingerprint uses lowercase hex, so the digest is brought to that form before comparing.
  // The cast to unsigned char is needed because tolower is undefined for negative values.
  for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(session.fpForRequest(*first), "GetClassListReq" + digest);

  // An envelope without a body is left alone.
  auto empty = session_->createRequest(QKLGetAddressBookReq());
  empty->setBody("");
  const int32_t id = empty->header()->requestId();
  session.fixRequestID(*empty);
  EXPECT_EQ(empty->header()->requestId(), id);
  // Two entries for the two distinct bodies: the repeated one shared an entry, and the envelope
  // with the empty body added none.
  EXPECT_EQ(session.pendingRequestCount(), 2u);
}

TEST_F(SessionRequestTest, TheFingerprintTableIsBoundedOldestFirstAndByAge) {
  qkl::FakeClock clock;
  // The clock is a local installed through a global pointer, so it has to be uninstalled before
  // the test returns.
  qkl::Clock::setCurrent(&clock);
  auto envelopeFor = [&](int64_t userId) {
    QKLGetClassListReq request;
    request.setUserId(userId);
    return session_->createRequest(request);
  };
  // Gives the ID an envelope ends up with: the recorded one if the table still knows that user's
  // body, otherwise the fresh one it was created with. Comparing IDs therefore tells whether an
  // entry is still held. A miss also adds an entry.
  auto idTaken = [&](int64_t userId) {
    auto envelope = envelopeFor(userId);
    session_->fixRequestID(*envelope);
    return envelope->header()->requestId();
  };
  const int32_t first = idTaken(0);
  // Makes user 0 strictly older than the entries that follow, so it is clear which one must leave
  // first.
  clock.advance(std::chrono::seconds(1));
  const int32_t second = idTaken(1);
  // Together with users 0 and 1 this fills the table exactly to its capacity, one entry for each
  // user ID.
  for (int64_t user = 2; user < static_cast<int64_t>(QKLThriftSession::kFingerprintCapacity); ++user) idTaken(user);
  EXPECT_EQ(session_->pendingRequestCount(), QKLThriftSession::kFingerprintCapacity);
  EXPECT_EQ(idTaken(1), second) << "a full table still answers what it holds";

  // One more pushes out the oldest only.
  idTaken(-1);
  EXPECT_EQ(session_->pendingRequestCount(), QKLThriftSession::kFingerprintCapacity);
  EXPECT_EQ(idTaken(1), second);
  EXPECT_NE(idTaken(0), first) << "the oldest went first";

  // Past its lifetime a fingerprint no longer counts, and the expired ones make room.
  clock.advance(QKLThriftSession::kFingerprintLifetime / 2);
  // User 1000 is expected in the table from the filling, and 5000 is expected to be new, so the
  // capacity must be above 1000 and at most 5000. Change these IDs if the capacity leaves that
  // range.
  const int32_t aging = idTaken(1000);
  const int32_t fresh = idTaken(5000);
  // Now the entries from the filling are a full lifetime old and 5000 only half of one. User 1000
  // has expired although it was looked up at half time, so a lookup does not renew an entry.
  clock.advance(QKLThriftSession::kFingerprintLifetime / 2);
  EXPECT_EQ(idTaken(5000), fresh);
  EXPECT_NE(idTaken(1000), aging);
  // What remains is user 5000 and the new entry just made for user 1000.
  EXPECT_EQ(session_->pendingRequestCount(), 2u) << "only the fresh entries stay";
  qkl::Clock::setCurrent(nullptr);
}

TEST_F(SessionRequestTest, TimeOuts) {
  EXPECT_EQ(QKLThriftSession::timeoutForRequestName("GetAddressBookReq"), 120.0);
  EXPECT_EQ(QKLThriftSession::timeoutForRequestName("GetClassListReq"), 30.0);
}

TEST_F(SessionRequestTest, AnIncompleteRequestFailsWithoutBeingSent) {
  auto main = std::make_shared<qkl::VirtualMainQueue>();
  auto previous = qkl::MainQueue::setCurrent(main);
  auto http = std::make_shared<qkl::FakeHttpClient>();
  // Replaces the fixture's session with one whose client the test holds, so it can see that
  // nothing was posted.
  session_ = makeSession(http);
  std::optional<qkl::Error> error;
  session_->sendHttpRequest(std::make_shared<QKLSwitchUserReq>())  // its userId is required
      .subscribe([](const auto&) {}, [&](const qkl::Error& e) { error = e; });
  // The error is delivered through the main queue even though the request fails before any post,
  // so nothing has arrived until it is drained.
  main->runUntilIdle();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, QKLThriftSession::kInvalidRequestCode);
  EXPECT_TRUE(http->requests().empty());
  qkl::MainQueue::setCurrent(previous);
}

// The lock allows reports to come from a thread other than the test's. A report without a name is
// stored under an empty one.
class SessionRecordingAnalysis final : public QNAnalysisReporter {
 public:
  void reportWithRequestName(const std::optional<std::string>& requestName, int16_t, double, int16_t code) override {
    std::lock_guard lock(mutex);
    records.emplace_back(requestName.value_or(""), code);
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, int16_t>> records;  // guarded by mutex
};

// A session whose client holds every post on its I/O queue until open() is called.
class GatedSessionTest : public SessionRequestTest {
 protected:
  // The base goes first because it installs the bundle and the key; its session is then replaced
  // by one that posts through the gated client.
  void SetUp() override {
    SessionRequestTest::SetUp();
    previous_ = qkl::MainQueue::setCurrent(main_);
    session_ = makeSession(client_, analysis_);
    // Blocks the serial queue with a task that waits for the gate, so whatever is posted after it
    // has to wait too. The shared future can be copied with the closure, which a plain one cannot.
    client_->io.post([opened = gate_.get_future().share()] { opened.wait(); });
  }
  void TearDown() override {
    // Opening comes first: with the gate shut the queue's thread would wait forever, and so would
    // drain(). The session is then released and the queues emptied once more before the main queue
    // and the bundle are restored.
    open();
    session_.reset();
    client_->drain();
    main_->runUntilIdle();
    qkl::MainQueue::setCurrent(previous_);
    SessionRequestTest::TearDown();
  }

  // Lets the held posts start, and waits until they and what they posted ran.
  void open() {
    // Both a test and TearDown call open(), and setting a promise twice throws, so the flag lets
    // only the first call through.
    if (!opened_) gate_.set_value();
    opened_ = true;
    // The I/O queue is drained before the main queue because the held posts put their results
    // there.
    client_->drain();
    main_->runUntilIdle();
  }

  std::shared_ptr<qkl::VirtualMainQueue> main_ = std::make_shared<qkl::VirtualMainQueue>();
  std::shared_ptr<qkl::MainQueue> previous_;
  std::shared_ptr<qkl::FakeHttpClient> http_ = std::make_shared<qkl::FakeHttpClient>();
  // Wraps http_, which must be declared before it to be initialized first.
  std::shared_ptr<qkl::test::IoQueueClient> client_ = std::make_shared<qkl::test::IoQueueClient>(http_);
  std::shared_ptr<SessionRecordingAnalysis> analysis_ = std::make_shared<SessionRecordingAnalysis>();
  std::promise<void> gate_;
  bool opened_ = false;
};

TEST_F(GatedSessionTest, ARequestDisposedBeforeItsPostStartsIsNeitherMadeNorSent) {
  bool called = false;
  qkl::Disposable subscription = session_->sendHttpRequest(std::make_shared<QKLGetClassListReq>())
                                     .subscribe([&](const auto&) { called = true; }, [&](const qkl::Error&) { called = true; },
                                                [&] { called = true; });
  // The gate is still shut, so the post is certain not to have started when the subscription ends.
  subscription.dispose();
  open();

  EXPECT_FALSE(called);
  EXPECT_TRUE(http_->requests().empty());
  EXPECT_EQ(session_->pendingRequestCount(), 0u) << "no fingerprint for a request that never went out";
  // Guards the read of the records, which the reporter may fill from the I/O queue.
  std::lock_guard lock(analysis_->mutex);
  EXPECT_EQ(analysis_->records, (std::vector<std::pair<std::string, int16_t>>{{"GetClassListReq", 11}}))
      << "it counts as a failed exchange";
}

TEST_F(GatedSessionTest, TheHeaderCarriesTheSessionAsItWasWhenTheRequestWasSubscribed) {
  signIn();
  // The empty reply only lets the post finish; the test looks at the request that was sent.
  http_->enqueue(qkl::FakeHttpClient::reply(200));
  session_->sendHttpRequest(std::make_shared<QKLGetClassListReq>()).subscribe([](const auto&) {}, [](const qkl::Error&) {}, [] {});
  account_->cookie.reset();  // signed out before the post started
  open();

  ASSERT_EQ(http_->requests().size(), 1u);
  // Reads the header back from the encrypted bytes on the wire, since the envelope is built inside
  // the session and is not reachable from here.
  auto plain = QKLMessageCipher::ECB3DESDecryptTextByKey(http_->requests().front().request.body,
                                                         *QKLMessageCipher::shared3DESKey());
  ASSERT_TRUE(plain);
  QKLRequest envelope;
  envelope.decode(*plain);
  ASSERT_TRUE(envelope.header());
  EXPECT_EQ(envelope.header()->token(), "session-token");
  EXPECT_EQ(envelope.header()->userId(), 20001);
  EXPECT_EQ(envelope.header()->accountName(), "teacher_wang");
}

TEST(SafeDescriptionTest, SecretsNeverReachTheLog) {
  auto request = std::make_shared<QKLLoginReq>();
  request->setUserName("teacher_wang");
  // The password holds quotes and a comma, so masking that stopped at the first inner quote would
  // let the 123 after it through.
  request->setPassword("demo\",x\"123");
  request->setSdk_token("once");
  const std::string text = safeDescription(*request);
  // Ordinary fields have to stay readable; a description that hid everything would pass the checks
  // for secrets but be useless in a log.
  EXPECT_NE(text.find("userName:\"teacher_wang\""), std::string::npos);
  EXPECT_EQ(text.find("demo"), std::string::npos) << text;
  EXPECT_EQ(text.find("123"), std::string::npos) << "quotes inside a secret do not end it: " << text;
  EXPECT_EQ(text.find("once"), std::string::npos) << text;

  auto header = std::make_shared<QKLHeader>();
  header->setToken("t0k3n");
  header->setRefresh_token("r3fr3sh");
  header->setAppKey("k3y");
  header->setNet(QKLNet::initWithNetType(1, 0, 0, std::nullopt));
  QKLRequest envelope;
  envelope.setHeader(header);
  // The secrets sit one level down, in the envelope's header, so masking has to reach nested
  // structures. The network type found below shows that the nested part was written and not just
  // left out.
  const std::string nested = safeDescription(envelope);
  for (const char* secret : {"t0k3n", "r3fr3sh", "k3y"}) EXPECT_EQ(nested.find(secret), std::string::npos) << nested;
  EXPECT_NE(nested.find("netType:1"), std::string::npos);
}

}  // namespace
