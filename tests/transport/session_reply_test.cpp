// How the session treats replies it gets from a scripted HTTP client: session grants, the token
// taken from the sign-in body, and the rename after a change of the mobile number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "foundation/VirtualMainQueue.h"
#include "platform/Bundle.h"
#include "platform/FakeHttpClient.h"
#include "protocol/accounts/AccountsTypes.h"
#include "transport/QKLMessageCipher.h"
#include "transport/QKLThriftSession.h"
#include "transport/QKLThriftURLSession.h"
#include "transport/QNServerAddressManager.h"
#include "transport/SessionTesting.h"

namespace {

// SetUp puts it into the bundle for the session, while replyHeaderOf() and answer() use it
// directly. Both sides must hold the same key, or neither can read the other's envelopes.
constexpr const char* kKey = "A7D4E9B05C3368AF12B7D94E";

// Stands in for the account store: cookie is what the session reads as its current credentials,
// while granted and renamed collect what the session writes back, in call order.
class RecordingAccount final : public QKLSessionAccount {
 public:
  std::optional<QKLSessionCredentials> cookie;
  std::vector<QKLSessionCredentials> granted;
  std::vector<std::pair<int64_t, std::string>> renamed;
  std::optional<QKLSessionCredentials> currentCredentials() override { return cookie; }
  std::string loginAccountName() override { return ""; }
  std::optional<std::string> deviceIdentifier() override { return std::nullopt; }
  void sessionGranted(const QKLSessionCredentials& credentials) override {
    // Slow on purpose: a delivery posted before this returns would be seen without the grant.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    granted.push_back(credentials);
  }
  void sessionUserRenamed(int64_t userId, const std::string& name) override { renamed.emplace_back(userId, name); }
  void loginUserInvalidated() override {}
  void signOutAfterInvalidSession() override {}
};

// Counts a report only after a pause, so a reply delivered without waiting for the report would
// find the old number. The counter is atomic so that it can be raised and read on different
// threads.
class RecordingAnalysis final : public QNAnalysisReporter {
 public:
  std::atomic<int> reports{0};
  void reportWithRequestName(const std::optional<std::string>&, int16_t, double, int16_t) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++reports;
  }
};

// Drives a real session against a scripted client. A test subscribes to a request, the fixture
// decrypts what was posted, builds a matching encrypted reply, and then drains the main queue
// until the stream ends.
class SessionReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the session is made, because the helper fetches the shared body key at that
    // moment and the key comes from the bundle.
    qkl::Bundle::setMainBundle(qkl::Bundle(nlohmann::json{{"AppConfig", {{"MessageBodyKey", kKey}}}}));
    previous_ = qkl::MainQueue::setCurrent(main_);
    // The process ID in the name keeps test processes that run side by side from sharing one
    // defaults file.
    defaults_ = std::make_shared<qkl::UserDefaults>(std::filesystem::temp_directory_path() /
                                                  ("qkl_session_reply_" + std::to_string(getpid()) + ".json"));
    defaults_->setBool(true, "use_development_server");
    session_ = qkl::test::makeScriptedSession(http_, defaults_, account_, analysis_);
  }
  void TearDown() override {
    // The session goes first, while the main queue and the bundle it was made under are still in
    // place.
    session_.reset();
    qkl::MainQueue::setCurrent(previous_);
    qkl::Bundle::resetMainBundle();
    std::filesystem::remove(defaults_->file());
  }

  // A reply header matching the envelope `sent` carries.
  static std::shared_ptr<QKLHeader> replyHeaderOf(const qkl::HttpRequest& sent) {
    // Opens the posted envelope and copies its header, so the reply carries the request's own ID
    // and command. The body must have been encrypted under kKey.
    QKLRequest envelope;
    envelope.decode(qkl::toString(*QKLMessageCipher::ECB3DESDecryptByKey(sent.body, QKLMessageCipher::keyFromText(kKey))));
    return std::make_shared<QKLHeader>(*envelope.header());
  }

  // Answers the request in flight with `header`, result `code` and `body`.
  void answer(std::shared_ptr<QKLHeader> header, int32_t code, std::shared_ptr<qkl::ProtocolStruct> body = nullptr) {
    QKLResponse response;
    response.setHeader(std::move(header));
    // The result code travels inside the encrypted envelope while the HTTP status stays 200, so a
    // refusal here is the server's answer and not a transport failure.
    response.setResult(QKLResult::initWithRetCode(code, ""));
    if (body) response.setBody(body->encode());
    auto key = QKLMessageCipher::keyFromText(kKey);
    http_->enqueue(qkl::FakeHttpClient::reply(200, *QKLMessageCipher::ECB3DESEncryptByKey(qkl::byteView(response.encode()), key)));
  }

  // Sends `request`, answers it with a reply envelope that matches it, and waits for the end.
  // `shape` may change the reply header; `code` is the result code.
  std::optional<qkl::Error> exchange(std::shared_ptr<qkl::ProtocolStruct> request, int32_t code,
                                     std::shared_ptr<qkl::ProtocolStruct> body,
                                     std::function<void(QKLHeader&)> shape = nullptr) {
    // Returns the error the stream ended with, or none if it completed. Handlers run on this
    // thread, inside runUntilIdle(), so ended needs no lock.
    std::optional<qkl::Error> error;
    bool ended = false;
    session_->sendHttpRequest(request).subscribe([](const auto&) {}, [&](const qkl::Error& e) {
      error = e;
      ended = true;
    }, [&] { ended = true; });
    // Comes after subscribing because it reads the last posted request, which exists only once the
    // subscription has sent it.
    answerLast(code, body, std::move(shape));
    // The reply may be worked on by another thread before it is posted here, so this alternates
    // draining and 1 ms sleeps, and gives up after 5000 rounds instead of hanging.
    for (int i = 0; i < 5000 && !ended; ++i) {
      main_->runUntilIdle();
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A stream that never ended also returns no error, and this check tells it from success.
    // ASSERT_TRUE cannot be used in a function that returns a value.
    EXPECT_TRUE(ended);
    return error;
  }

  // Answers the last request posted with a reply envelope that matches it.
  void answerLast(int32_t code, std::shared_ptr<qkl::ProtocolStruct> body,
                  std::function<void(QKLHeader&)> shape = nullptr) {
    auto header = replyHeaderOf(http_->requests().back().request);
    // The copied header still holds the token the request was sent with, and a token in a reply
    // can grant a session. It is cleared before shape runs, so a test can set one on purpose.
    header->setToken("");
    if (shape) shape(*header);
    answer(header, code, body);
  }

  std::shared_ptr<qkl::VirtualMainQueue> main_ = std::make_shared<qkl::VirtualMainQueue>();
  std::shared_ptr<qkl::MainQueue> previous_;
  std::shared_ptr<qkl::UserDefaults> defaults_;
  std::unique_ptr<QKLThriftSession> session_;
  std::shared_ptr<qkl::FakeHttpClient> http_ = std::make_shared<qkl::FakeHttpClient>();
  std::shared_ptr<RecordingAccount> account_ = std::make_shared<RecordingAccount>();
  std::shared_ptr<RecordingAnalysis> analysis_ = std::make_shared<RecordingAnalysis>();
};

TEST_F(SessionReplyTest, TheCookieAndTheStatisticsComeBeforeTheValueOrError) {
  for (int32_t code : {0, 5}) {
    SCOPED_TRACE(code);
    account_->granted.clear();
    // The reporter counts across both passes, so the second starts from 1; taking the difference
    // makes one report expected in each.
    const int reportsBefore = analysis_->reports;
    // Optionals, so a delivery that never happened does not pass for one that saw zero grants.
    std::optional<size_t> grantedAtDelivery;
    std::optional<int> reportsAtDelivery;
    // Takes its snapshot inside the handler, at the moment of delivery. Looking only after the
    // stream ended would not show which came first.
    auto seen = [&] {
      grantedAtDelivery = account_->granted.size();
      reportsAtDelivery = analysis_->reports - reportsBefore;
    };
    bool ended = false;
    session_->sendHttpRequest(std::make_shared<QKLLoginReq>())
        .subscribe([&](const auto&) { seen(); }, [&](const qkl::Error&) {
          seen();
          ended = true;
        }, [&] { ended = true; });
    auto header = replyHeaderOf(http_->requests().back().request);
    // The token is there for both codes, so only the result code can decide whether a session is
    // kept.
    header->setToken("granted-token");
    answer(header, code);
    for (int i = 0; i < 5000 && !ended; ++i) {
      main_->runUntilIdle();
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ended);
    // A refused sign-in keeps no session; an accepted one is stored before its value goes out.
    EXPECT_EQ(grantedAtDelivery, code == 0 ? 1u : 0u);
    EXPECT_EQ(reportsAtDelivery, 1);
  }
}

TEST_F(SessionReplyTest, SignInTakesTheBodysTokenWhenTheHeaderHasNone) {
  auto body = std::make_shared<QKLLoginRsp>();
  body->setToken("from-body");
  body->setRefresh_token("");
  body->setUserInfoList(std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>());
  // exchange() blanks the header's token, which leaves the body as its only source, while the user
  // ID and the name still come from the header set here.
  EXPECT_FALSE(exchange(std::make_shared<QKLLoginReq>(), 0, body, [](QKLHeader& h) {
    h.setUserId(20001);
    h.setAccountName("teacher_wang");
  }));
  ASSERT_EQ(account_->granted.size(), 1u);
  EXPECT_EQ(account_->granted[0].token, "from-body");
  EXPECT_EQ(account_->granted[0].userId, 20001);
  EXPECT_EQ(account_->granted[0].userName, "teacher_wang");
  ASSERT_TRUE(account_->granted[0].expiredDate);

  // Only the three session-granting requests install a session.
  EXPECT_FALSE(exchange(std::make_shared<QKLGetClassListReq>(), 0, nullptr, [](QKLHeader& h) { h.setToken("x"); }));
  EXPECT_EQ(account_->granted.size(), 1u);
}

TEST_F(SessionReplyTest, AReplyReachesTheMainQueueAsOneTask) {
  int values = 0;
  bool completed = false;
  session_->sendHttpRequest(std::make_shared<QKLGetClassListReq>())
      .subscribe([&](const auto&) { ++values; }, [](const qkl::Error&) {}, [&] { completed = true; });
  answerLast(0, nullptr);
  // Waits without draining: running the queue in this loop would hide how many tasks the reply was
  // posted as. runUntilIdle() then returns the number it ran.
  for (int i = 0; i < 5000 && main_->pendingCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(main_->runUntilIdle(), 1u) << "value and completion went in separate tasks";
  EXPECT_EQ(values, 1);
  EXPECT_TRUE(completed);
}

TEST_F(SessionReplyTest, AMobileChangeRenamesTheSessionOfTheSameUserOnly) {
  QKLSessionCredentials cookie;
  // The request's header takes its user from this cookie and the reply echoes that header, so the
  // reply names the signed-in user.
  cookie.userId = 20001;
  account_->cookie = cookie;
  // Bit 0x20 announces a new number. With it set, the number becomes the name; 0x21 with an empty
  // number falls back to the custom ID, giving "custom". With 0x1 alone nothing is renamed, even
  // though a number is filled in.
  struct Case {
    int64_t mask;
    const char* tel;
    const char* customId;
    std::optional<std::string> renamedTo;
  } cases[] = {
      {0x20, "13900000000", "custom", "13900000000"},
      {0x20 | 0x1, "", "custom", "custom"},
      {0x1, "13900000000", "custom", std::nullopt},
  };
  for (const auto& c : cases) {
    // The account is shared by the cases, so an earlier rename would otherwise count in the next
    // one.
    account_->renamed.clear();
    auto request = std::make_shared<QKLModifyUserInfoReq>();
    request->setModifyMask(c.mask);
    request->setTel(c.tel);
    request->setCustomId(c.customId);
    EXPECT_FALSE(exchange(request, 0, nullptr));
    if (c.renamedTo) {
      ASSERT_EQ(account_->renamed.size(), 1u);
      EXPECT_EQ(account_->renamed[0], std::make_pair(int64_t{20001}, *c.renamedTo));
    } else {
      EXPECT_TRUE(account_->renamed.empty());
    }
  }
}

}  // namespace
