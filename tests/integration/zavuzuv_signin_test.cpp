/*
 * Runs the account library against a live account service in the same process and checks sign-in,
 * registration, password changes, token renewal, reporting and the refusals. Requests normally
 * travel over HTTPS, while the tests reach into the service object for what a user would read
 * elsewhere, such as SMS and picture codes, and for its log of calls. The library's callbacks are
 * turned into blocking results by login() and call(), which wait on the test thread while a
 * separate main-queue thread runs. The fixture installs that queue before it creates the library,
 * and on the way out drains it before the service and the folder go.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <future>

#include <unistd.h>

#include "AccountService.h"
#include "foundation/MainQueue.h"
#include "foundation/ThreadMainQueue.h"
#include "platform/Crypto.h"
#include "platform/Keychain.h"
#include "zavuzuv/Utilities/QNKeychain.h"
#include "zavuzuv/ZAVuzuv.h"
#include "TestData.h"

namespace {

using qkl::devserver::AccountService;

// Must be at least 24 characters long: the replay test copies its first 24 as the cipher key.
constexpr const char* kAppKey = "integration-app-key-0123456789";
// Twice the library's own 10-second timeout, so a stalled request is reported by the library
// before a test gives up on it.
constexpr auto kWait = std::chrono::seconds(20);

using ::qkl::test::dataFile;

// The account library signed in against the development server's account service over HTTPS on
// loopback, trusting the test certificate authority only.
class ZAVuzuvSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before make(), so that the library is created with the test's queue as the current
    // main queue; the earlier one is kept for TearDown to put back.
    previousMain_ = qkl::MainQueue::setCurrent(main_);
    AccountService::Options options;
    options.appKey = kAppKey;
    // The shift is read again at each call, so a test can move the service's time while it runs
    // without touching the library's clock.
    options.clock = [this] { return std::chrono::system_clock::now() + std::chrono::seconds(clockShift_.load()); };
    service_ = std::make_unique<AccountService>(options);
    port_ = service_->listenHttps(dataFile("account_test_server.pem"), dataFile("account_test_server_key.pem"));
    ASSERT_GT(port_, 0);
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("zavuzuv_it_") + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The process id and test name keep parallel runs apart; this clears what an earlier run with
    // the same id may have left behind.
    std::filesystem::remove_all(dir_);
    sdk_ = make(dataFile("account_test_ca.pem").string());
  }

  void TearDown() override {
    // Let the replies still being handled finish before the library goes.
    sdk_->waitForIdle();
    // Callbacks still queued on the main thread may hold the library and write its records; the
    // library (and its files) must be gone before the folder is removed.
    drainMain();
    sdk_.reset();
    // Drains once more for work that was posted while the library was being dropped.
    drainMain();
    service_->stop();
    qkl::MainQueue::setCurrent(previousMain_);
    std::filesystem::remove_all(dir_);
  }

  // Posts a marker task and blocks until it has run. It must not be called on the main queue's own
  // thread, which would then wait for itself.
  void drainMain() {
    std::promise<void> drained;
    main_->post([&drained] { drained.set_value(); });
    drained.get_future().wait();
  }

  // Needs port_, so the service must already be listening. An instance made later in the same test
  // shares the keychain and the records file with the one before.
  std::shared_ptr<ZAVuzuv> make(const std::string& caFile) {
    ZAVuzuv::Config config;
    config.accountBaseUrl = "https://127.0.0.1:" + std::to_string(port_) + "/Login/";
    config.caFile = caFile;
    config.recordsFile = dir_ / "ZAVuzuv_Records.dat";
    config.timeout = std::chrono::seconds(10);
    ZAVuzuv::Environment environment;
    environment.keychain = std::make_shared<QNKeychain>(keychain_);
    // Nothing is ever loaded and a stored value is dropped, so no time span carries over from one
    // library instance to the next.
    environment.loadTimeSpan = [] { return std::optional<double>(); };
    environment.storeTimeSpan = [](double) {};
    auto sdk = ZAVuzuv::create(config, environment);
    sdk->initApp("app-it", kAppKey);
    return sdk;
  }

  // Signs in and waits for the outcome: the response, or the error.
  std::pair<std::optional<LoginResp>, std::optional<qkl::Error>> login(
      const std::string& name, const std::string& password, const std::optional<std::string>& session = std::nullopt,
      const std::optional<std::string>& code = std::nullopt) {
    // Owned jointly by the callbacks, so a reply that comes after the timeout does not write to a
    // promise that is gone.
    auto outcome = std::make_shared<std::promise<std::pair<std::optional<LoginResp>, std::optional<qkl::Error>>>>();
    sdk_->loginWithAccountName(
        name, password, session, code,
        [outcome, this](const LoginResp& resp) {
          // Only the success path checks its thread; the error callback just passes the error on.
          EXPECT_TRUE(main_->isMainThread());
          outcome->set_value({resp, std::nullopt});
        },
        [outcome](const qkl::Error& error) { outcome->set_value({std::nullopt, error}); });
    auto future = outcome->get_future();
    if (future.wait_for(kWait) != std::future_status::ready) {
      ADD_FAILURE() << "no answer";
      // Both halves stay empty on a timeout, so a caller that asserts on either the response or
      // the error fails as well.
      return {};
    }
    return future.get();
  }

  // Hands `start` a success and a failure callback and blocks for whichever fires. No value means
  // success, which is why tests write EXPECT_FALSE(call(...)) for a request that should work.
  template <typename Start>
  std::optional<qkl::Error> call(Start start) {
    auto outcome = std::make_shared<std::promise<std::optional<qkl::Error>>>();
    start([outcome] { outcome->set_value(std::nullopt); }, [outcome](const qkl::Error& e) { outcome->set_value(e); });
    auto future = outcome->get_future();
    // A timeout becomes an error of its own, with domain "test" and code -1, so it cannot pass for
    // success.
    if (future.wait_for(kWait) != std::future_status::ready) return qkl::Error{"test", -1, "no answer", {}};
    return future.get();
  }

  // A real thread rather than a virtual queue: the test thread blocks on futures while callbacks
  // are handled here.
  std::shared_ptr<qkl::ThreadMainQueue> main_ = std::make_shared<qkl::ThreadMainQueue>("test.main");
  std::shared_ptr<qkl::MainQueue> previousMain_;
  std::unique_ptr<AccountService> service_;
  std::atomic<int64_t> clockShift_{0};  // seconds the service's clock runs ahead
  int port_ = 0;
  std::shared_ptr<qkl::MemoryKeychain> keychain_ = std::make_shared<qkl::MemoryKeychain>();
  std::filesystem::path dir_;
  std::shared_ptr<ZAVuzuv> sdk_;
};

TEST_F(ZAVuzuvSignInTest, SignsInAndGetsAOnceTokenThatRedeemsOnce) {
  auto [resp, error] = login("teacher_wang", "demo123");
  ASSERT_FALSE(error) << error->code << " " << error->reason;
  ASSERT_TRUE(resp && resp->onceToken);
  EXPECT_EQ(resp->accountId, 10001u);
  EXPECT_EQ(resp->nickName, "王老师");
  EXPECT_EQ(sdk_->currentAccountId(), 10001u);

  // Redeemed directly on the service object, in the place of a message server; the first call
  // gives the account id and uses the token up.
  EXPECT_EQ(service_->redeemOnceToken(*resp->onceToken), 10001u);
  EXPECT_FALSE(service_->redeemOnceToken(*resp->onceToken)) << "a once-token is good once";
  EXPECT_FALSE(service_->redeemOnceToken("made-up"));

  // The mobile number is an account name too.
  auto [byPhone, phoneError] = login("13800000002", "demo123");
  ASSERT_TRUE(byPhone) << phoneError->reason;
  EXPECT_EQ(byPhone->accountId, 10002u);
}

TEST_F(ZAVuzuvSignInTest, WrongPasswordsLeadToAPictureCode) {
  for (int i = 0; i < 3; ++i) {
    auto [resp, error] = login("parent_li", "wrong");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AccountService::kWrongPassword);
    EXPECT_EQ(error->userInfo.at("msg"), "帐号或密码错误");
  }
  // The right password no longer suffices after three failures: the fourth attempt is answered
  // with a demand for a picture code.
  auto [none, demand] = login("parent_li", "demo123");
  ASSERT_TRUE(demand);
  ASSERT_EQ(demand->code, 1);
  std::string session = demand->userInfo.at(kQNSDKValidateSessionKey);
  // The picture arrives as raw bytes, and these eight are the signature that opens a PNG file.
  EXPECT_EQ(demand->userInfo.at(kQNSDKValidatePicKey).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // The service is asked for the text that a user would read off the picture; it belongs to this
  // session only.
  std::optional<std::string> code = service_->pictureCodeForSession(session);
  ASSERT_TRUE(code);
  auto [resp, error] = login("parent_li", "demo123", session, *code);
  ASSERT_FALSE(error) << error->code;
  EXPECT_EQ(resp->accountId, 10002u);
  EXPECT_EQ(sdk_->currentAccountId(), 10002u);
}

TEST_F(ZAVuzuvSignInTest, AccountLifecycleAgainstTheService) {
  // Register by SMS code, sign in, change the password, renew the token, sign out.
  const std::string phone = "13900000009";
  EXPECT_FALSE(call([&](auto ok, auto fail) { sdk_->getSMSValidateCodeWithPhone(phone, ok, fail); }));
  uint64_t newId = 0;
  std::optional<std::string> sms = service_->smsCodeForPhone(phone);
  ASSERT_TRUE(sms);
  EXPECT_FALSE(call([&](auto ok, auto fail) {
    // The id is stored before ok() completes the promise, so newId is set by the time call()
    // returns.
    sdk_->registerWithPhone(phone, "新用户", "first1", *sms, [&, ok](uint64_t id) { newId = id; ok(); }, fail);
  }));
  EXPECT_GT(newId, 0u);

  ASSERT_TRUE(login(phone, "first1").first);
  EXPECT_EQ(sdk_->currentAccountId(), newId);
  std::optional<qkl::Error> wrongOld = call([&](auto ok, auto fail) {
    sdk_->changePasswordWithOldPassword("nope", "second2", std::nullopt, std::nullopt, ok, fail);
  });
  ASSERT_TRUE(wrongOld);
  EXPECT_EQ(wrongOld->code, AccountService::kWrongPassword);
  EXPECT_FALSE(call([&](auto ok, auto fail) {
    sdk_->changePasswordWithOldPassword("first1", "second2", std::nullopt, std::nullopt, ok, fail);
  }));
  EXPECT_TRUE(login(phone, "first1").second);
  // The line before added one failure, fewer than the three that would bring up a picture code, so
  // the new password is enough.
  ASSERT_TRUE(login(phone, "second2").first);

  EXPECT_FALSE(call([&](auto ok, auto fail) { sdk_->refreshTokenWithSuccessCallback(ok, fail); }));
  std::string authorized;
  EXPECT_FALSE(call([&](auto ok, auto fail) {
    sdk_->getAuthorizedUrlWithOriginalUrlStr("https://web.test/page", [&, ok](const std::string& url) { authorized = url; ok(); }, fail);
  }));
  // rfind with position 0 matches only at the start, so this is a prefix test; the ticket itself
  // may be anything.
  EXPECT_EQ(authorized.rfind("https://web.test/page?ticket=", 0), 0u) << authorized;

  sdk_->logout();
  EXPECT_EQ(sdk_->currentAccountId(), 0u);
}

TEST_F(ZAVuzuvSignInTest, PingTakesTheServiceClockAndRecordsReachTheService) {
  // Set before the ping, since the library is expected to have taken this policy over by the end
  // of the test.
  service_->setReportPolicy(1);
  sdk_->setNetworkStatus(1);
  sdk_->ping();
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (service_->reportedRecords().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // waits for the network, not for time
  }
  std::vector<std::string> records = service_->reportedRecords();
  ASSERT_EQ(records.size(), 1u);
  // Only a middle stretch of the record is compared; what stands before and after it is left open.
  EXPECT_NE(records[0].find("|report|0|ping|127.0.0.1|1|0|"), std::string::npos) << records[0];
  EXPECT_EQ(sdk_->ip(), "127.0.0.1");
  EXPECT_EQ(sdk_->uploadPolicy(), 1);
}

// The demo account whose sign-in token is near its expiry: the first ping renews it for the usual
// 30 days, so the next ping leaves it alone.
TEST_F(ZAVuzuvSignInTest, TheNearExpiryDemoAccountIsRenewedByItsFirstPingOnly) {
  // Counts renewals in the service's own log of operations, which shows what really arrived and
  // not what the library believes it sent.
  auto refreshes = [&] {
    std::vector<std::string> calls = service_->calls();
    return std::count(calls.begin(), calls.end(), std::string("refreshToken"));
  };
  auto remainingDays = [&] {
    std::optional<qkl::Error> error;
    const double seconds = sdk_->getTokenRemainingTimeWithError(&error);
    EXPECT_FALSE(error);
    return seconds / 86400;
  };
  // Running out of time is not reported here; the expectations after each wait catch it.
  auto waitUntil = [](auto condition) {
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // waits for the network, not for time
    }
  };
  auto pings = [&] {
    std::vector<std::string> calls = service_->calls();
    return std::count(calls.begin(), calls.end(), std::string("ping"));
  };

  ASSERT_TRUE(login("parent_chen", "demo123").first);
  // The tolerance of 0.01 day is 864 seconds, ample for the time that passes between the sign-in
  // and this check.
  EXPECT_NEAR(remainingDays(), 3, 0.01);
  sdk_->ping();
  // 29 lies between the 3 days before and the 30 after, so the wait ends only once the renewed
  // token is in place.
  waitUntil([&] { return remainingDays() > 29; });
  EXPECT_EQ(refreshes(), 1);
  EXPECT_NEAR(remainingDays(), 30, 0.01);

  // The renewal is asked for as the ping goes out: it would reach the service with it.
  sdk_->ping();
  // Counts both pings of this test, so it waits for the second one to reach the service.
  waitUntil([&] { return pings() == 2; });
  // Lets replies and queued callbacks finish before counting; otherwise a late second renewal
  // could be missed.
  sdk_->waitForIdle();
  drainMain();
  EXPECT_EQ(refreshes(), 1);

  // Any other demo account signs in with the usual lifetime.
  ASSERT_TRUE(login("parent_li", "demo123").first);
  EXPECT_NEAR(remainingDays(), 30, 0.01);
}

TEST_F(ZAVuzuvSignInTest, AServerOutsideTheTrustedAuthoritiesIsRefused) {
  // The instance from SetUp is replaced on the next line, so its work is finished first.
  sdk_->waitForIdle();
  sdk_ = make("");  // the system's store does not know the test authority
  auto [resp, error] = login("teacher_wang", "demo123");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, QNSDKDomain);
  // The failed certificate check surfaces under the library's own domain with this code, although
  // no reply came from the service.
  EXPECT_EQ(error->code, kQNSDKErrorClock);
  EXPECT_TRUE(service_->calls().empty()) << "nothing reached the service";
}

TEST_F(ZAVuzuvSignInTest, TheServiceRefusesReplayedAndStaleProofs) {
  // A login frame as the client builds it, sent twice, then once with an old timestamp.
  auto encipher = [](const nlohmann::json& body) {
    // Triple DES takes three 8-byte keys, so the first 24 of the app key's 30 characters are used.
    // The head stays readable and only the body is enciphered.
    qkl::Bytes key(24, 0);
    std::string keyText = kAppKey;
    std::copy_n(keyText.begin(), 24, key.begin());
    auto cipher = qkl::tripleDesEncrypt(qkl::byteView(body.dump()), key);
    return nlohmann::json{{"head", {{"appId", "app-it"}, {"accountId", 10003}}}, {"body", qkl::base64Encode(*cipher)}}.dump();
  };
  // The proof is computed over the same timestamp and nonce that travel beside it, so a changed
  // value needs a new proof.
  auto proofBody = [](int64_t timestamp, const std::string& nonce) {
    return nlohmann::json{{"accountId", 10003},
                          {"timestamp", timestamp},
                          {"nonce", nonce},
                          {"pwd", ZAVuzuv::passwordProof("demo123", 10003, timestamp, nonce)}};
  };
  auto frame = [&](int64_t timestamp, const std::string& nonce) { return encipher(proofBody(timestamp, nonce)); };
  int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string nonce(32, 'n');
  EXPECT_EQ(service_->handle("login", frame(now, nonce), "127.0.0.1")["ret"]["code"], 0);
  // The identical frame is refused although its password is right, and the answer is the one for a
  // wrong password.
  EXPECT_EQ(service_->handle("login", frame(now, nonce), "127.0.0.1")["ret"]["code"], AccountService::kWrongPassword);
  // The nonce is new and the proof matches its timestamp, so the age of one hour is the only
  // reason for the refusal.
  EXPECT_EQ(service_->handle("login", frame(now - 3600, std::string(32, 'm')), "127.0.0.1")["ret"]["code"],
            AccountService::kBadRequest);
  EXPECT_EQ(service_->handle("login", "not json", "127.0.0.1")["ret"]["code"], AccountService::kBadRequest);

  // A proof without a usable timestamp is malformed, for the sign-in and the password change
  // alike, and counts no password failure.
  const nlohmann::json timestamps[] = {nullptr, "1700000000", 1e300, -1e300, 1.5, nlohmann::json::array(),
                                       static_cast<double>(now) + 0.25};
  // Two operations with seven timestamps make 14 malformed proofs, far more than the three
  // failures that would bring up a picture code.
  for (const char* op : {"login", "changePwd"}) {
    for (const nlohmann::json& timestamp : timestamps) {
      nlohmann::json body = proofBody(now, std::string(32, 'p'));
      body["newPwd"] = std::string(32, 'A');
      // The null entry stands for a missing field: it is erased here and not put back, while the
      // other entries replace the valid value.
      body.erase("timestamp");
      if (!timestamp.is_null()) body["timestamp"] = timestamp;
      EXPECT_EQ(service_->handle(op, encipher(body), "127.0.0.1")["ret"]["code"], AccountService::kBadRequest)
          << op << " " << timestamp.dump();
    }
  }
  EXPECT_EQ(service_->handle("login", frame(now, std::string(32, 'k')), "127.0.0.1")["ret"]["code"], 0)
      << "no picture code: the malformed proofs counted no failure";
}

// An SMS code allows five attempts and lives ten minutes.
TEST_F(ZAVuzuvSignInTest, AnSmsCodeAllowsFiveAttemptsAndExpires) {
  // This number belongs to parent_li, whose sign-ins below show whether the password changed.
  const std::string phone = "13800000002";
  auto reset = [&](const std::string& password, const std::string& code) {
    return call([&](auto ok, auto fail) { sdk_->resetPasswordWithPhone(phone, password, code, ok, fail); });
  };
  auto newCode = [&] {
    EXPECT_FALSE(call([&](auto ok, auto fail) { sdk_->getSMSValidateCodeWithPhone(phone, ok, fail); }));
    return service_->smsCodeForPhone(phone).value_or("");
  };

  std::string code = newCode();
  // Chosen to differ from the code whatever the service drew: if that is 000000, 111111 is used.
  const std::string wrong = code == "000000" ? "111111" : "000000";
  for (int attempt = 1; attempt <= 5; ++attempt) {
    std::optional<qkl::Error> error = reset("guessed1", wrong);
    ASSERT_TRUE(error) << attempt;
    EXPECT_EQ(error->code, AccountService::kWrongSmsCode) << attempt;
  }
  // Five wrong attempts use the code up, and the right one is then answered just like a wrong one.
  std::optional<qkl::Error> spent = reset("guessed1", code);
  ASSERT_TRUE(spent) << "the right code after five wrong ones";
  EXPECT_EQ(spent->code, AccountService::kWrongSmsCode);
  EXPECT_TRUE(login("parent_li", "demo123").first) << "the password did not change";

  // Four wrong attempts leave the code usable.
  code = newCode();
  // The wrong guess is worked out again because newCode() has replaced the code.
  for (int attempt = 1; attempt <= 4; ++attempt) ASSERT_TRUE(reset("guessed2", code == "000000" ? "111111" : "000000"));
  EXPECT_FALSE(reset("second2", code));
  ASSERT_TRUE(login("parent_li", "second2").first);

  // A code sent ten minutes ago is no longer good.
  clockShift_ = -600;
  code = newCode();
  clockShift_ = 0;
  std::optional<qkl::Error> expired = reset("third3", code);
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->code, AccountService::kWrongSmsCode);
  // With 599 seconds the code is just under the limit when the reset arrives, which pins the
  // boundary from the other side.
  clockShift_ = -599;
  code = newCode();
  clockShift_ = 0;
  EXPECT_FALSE(reset("third3", code)) << "a code is good for a little under ten minutes";
}

// Wrong old passwords in a password change count like the sign-in's: after three, a picture
// code is needed.
TEST_F(ZAVuzuvSignInTest, WrongOldPasswordsLeadToAPictureCode) {
  ASSERT_TRUE(login("pupil_zhang", "demo123").first);
  // Only the old password and the picture code vary; a successful call always sets "changed1".
  auto change = [&](const std::string& old, const std::optional<std::string>& session = std::nullopt,
                    const std::optional<std::string>& code = std::nullopt) {
    return call([&](auto ok, auto fail) { sdk_->changePasswordWithOldPassword(old, "changed1", session, code, ok, fail); });
  };
  for (int i = 0; i < 3; ++i) {
    std::optional<qkl::Error> error = change("wrong");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AccountService::kWrongPassword);
  }
  // The old password is right this time, yet the three failures before it still call for a picture
  // code.
  std::optional<qkl::Error> demand = change("demo123");
  ASSERT_TRUE(demand);
  ASSERT_EQ(demand->code, AccountService::kNeedPictureCode);
  std::string session = demand->userInfo.at(kQNSDKValidateSessionKey);

  std::optional<qkl::Error> wrongCode = change("demo123", session, "xxxx");
  ASSERT_TRUE(wrongCode);
  EXPECT_EQ(wrongCode->code, AccountService::kWrongPictureCode);
  // A wrong picture code comes back with a session in its error, and the next attempt must use
  // that one instead of the first.
  session = wrongCode->userInfo.at(kQNSDKValidateSessionKey);
  EXPECT_FALSE(change("demo123", session, service_->pictureCodeForSession(session).value_or("")));

  // The sign-in counted the same failures and was reset by the success.
  ASSERT_TRUE(login("pupil_zhang", "changed1").first);
}

}  // namespace
