/*
 * Exercises the state that the SDK object saves or shares: clock offset, account and token items,
 * device identifier, kept records and network status. Replies are queued on a fake HTTP client, a
 * call is made, and run() lets pending callbacks happen before results are checked; sent requests
 * are then inspected by index. make() builds a further SDK instance on the same storage, which
 * stands for the next start of the app. Records are handled on a queue of their own, so tests of
 * the start-up flush also call waitForRecordQueue().
 */
#include <gtest/gtest.h>

#include "ZAVuzuvFixture.h"
#include "foundation/NotificationCenter.h"
#include "zavuzuv/Utilities/QNReachability.h"

namespace {

using json = nlohmann::json;
using std::chrono::seconds;

constexpr int64_t kStart = 1577836800;  // the fake clock's start

class ZAVuzuvStateTest : public ZAVuzuvTest {
 protected:
  // Makes the account current and writes its token item directly, without a login request. The
  // expiry is an absolute time in seconds, like kStart.
  void signIn(uint64_t accountId, double expire, const std::string& token = "rt") {
    sdk_->setCurrentAccountId(accountId);
    QNKeychain(keychain_).storeToKeychainWithKey({{"refreshToken", token}, {"refreshTokenExpire", expire}},
                                                 sdk_->keychainKeyWithAccountId(accountId));
  }
  std::optional<json> item(const std::string& name) { return QNKeychain(keychain_).dictionaryFromKeychainWithKey(name); }
};

TEST_F(ZAVuzuvStateTest, PingSetsTheClockOffsetAddressAndPolicy) {
  clock_.set(std::chrono::system_clock::time_point(std::chrono::milliseconds(kStart * 1000 + 300)));
  http_->enqueue(reply(0, json{{"timestamp", kStart + 100.5}, {"IP", "10.0.0.8"}}, "", json{{"report", 1}}));
  sdk_->ping();
  run();
  EXPECT_EQ(urlOf(0), "https://account.test/Login/ping");
  EXPECT_EQ(frameOf(0)["body"], "");
  EXPECT_EQ(sdk_->timeSpan(), 100);  // floor(100.5 - 0.3)
  EXPECT_EQ(sdk_->ip(), "10.0.0.8");
  EXPECT_EQ(sdk_->uploadPolicy(), 1);
  clock_.advance(std::chrono::milliseconds(900));
  EXPECT_EQ(sdk_->requestTimestamp(), kStart + 101);  // floor(start + 1.2 + 100)

  // The offset outlives the run; a reply that gives no time keeps it.
  auto again = make();
  EXPECT_EQ(again->timeSpan(), 100);
  // Two kinds of reply without a time: a well-formed one with no data, and a body that is not JSON
  // under status 200.
  http_->enqueue(reply(0, std::nullopt));
  http_->enqueue(qkl::FakeHttpClient::reply(200, std::string("garbage")));
  again->ping();
  again->ping();
  run();
  EXPECT_EQ(again->timeSpan(), 100);
  EXPECT_EQ(storedTimeSpan_, 100);
}

TEST_F(ZAVuzuvStateTest, ActivationRefreshesATokenThatExpiresWithinSevenDays) {
  // The limit is 7 * 86400 = 604800 seconds and is exclusive: one second less refreshes, the exact
  // value does not. A token that expired 50 seconds ago is refreshed too.
  struct Case {
    double expiresIn;
    bool refreshed;
  } cases[] = {{604799, true}, {604800, false}, {-50, true}, {9e6, false}};
  for (const Case& c : cases) {
    signIn(3, kStart + c.expiresIn);
    // The list of requests grows through the loop, so each case counts from here. An activation
    // sends a ping, and a refresh adds a second request.
    size_t before = requests().size();
    qkl::NotificationCenter::defaultCenter().post(qkl::kApplicationDidBecomeActiveNotification);
    ASSERT_EQ(requests().size(), before + (c.refreshed ? 2 : 1)) << c.expiresIn;
    EXPECT_EQ(urlOf(before), "https://account.test/Login/ping");
    if (c.refreshed) {
      EXPECT_EQ(urlOf(before + 1), "https://account.test/Login/refreshToken");
      EXPECT_EQ(bodyOf(before + 1)["refreshToken"], "rt");
      EXPECT_EQ(frameOf(before + 1)["head"]["accountId"], 3);
    }
    // No reply was queued for these requests, so they are cancelled and cleared away before the
    // next case signs in again.
    http_->cancelAll();
    run();
  }
  std::optional<qkl::Error> error;
  signIn(3, kStart - 50);
  // Zero without an error means an expired token; the logout test below gets zero with an error
  // when there is no account or no token.
  EXPECT_EQ(sdk_->getTokenRemainingTimeWithError(&error), 0) << "never negative";
  EXPECT_FALSE(error);
}

TEST_F(ZAVuzuvStateTest, RefreshedTokenGoesToTheAccountThatAsked) {
  signIn(3, kStart + 10, "old-3");
  http_->enqueue(reply(0, json{{"refreshToken", "new-3"}, {"refreshTokenExpire", kStart + 999}}));
  bool refreshed = false;
  sdk_->refreshTokenWithSuccessCallback([&] { refreshed = true; }, nullptr);
  // The reply must be stored under the account the request was made for, not the one current when
  // it arrives; otherwise account 4 would get account 3's token.
  signIn(4, kStart + 10, "old-4");  // another account signs in while the refresh runs
  run();
  EXPECT_TRUE(refreshed);
  EXPECT_EQ(item(sdk_->keychainKeyWithAccountId(3)).value()["refreshToken"], "new-3");
  EXPECT_EQ(item(sdk_->keychainKeyWithAccountId(4)).value()["refreshToken"], "old-4");

  // Without an account: error 12 on the main queue, nothing sent.
  sdk_->logout();
  http_->cancelAll();
  run();
  size_t before = requests().size();
  std::optional<qkl::Error> error;
  EXPECT_EQ(sdk_->refreshTokenWithSuccessCallback(nullptr, [&](const qkl::Error& e) { error = e; }), nullptr);
  run();
  EXPECT_EQ(error.value().code, 12);
  EXPECT_EQ(requests().size(), before);
}

TEST_F(ZAVuzuvStateTest, ARefreshAnsweredAfterLogoutDoesNotBringTheTokenBack) {
  signIn(5, kStart + 10, "old-5");
  std::optional<qkl::Error> error;
  sdk_->refreshTokenWithSuccessCallback(nullptr, [&](const qkl::Error& e) { error = e; });
  sdk_->logout();  // while the refresh is still out
  // Two replies for the two requests that are out, the refresh sent first and the logout after it.
  http_->enqueue(reply(0, json{{"refreshToken", "new-5"}, {"refreshTokenExpire", kStart + 999}}));
  http_->enqueue(reply(0));
  sdk_->waitForIdle();
  run();
  EXPECT_EQ(error.value().code, 12);
  // The item may be missing or empty after logout; value_or() accepts both, and only a token in it
  // fails the test.
  EXPECT_FALSE(item(sdk_->keychainKeyWithAccountId(5)).value_or(json::object()).contains("refreshToken"));
  EXPECT_EQ(sdk_->currentAccountId(), 0u);
}

TEST_F(ZAVuzuvStateTest, LogoutForgetsTheAccountAtOnceAndTellsTheService) {
  signIn(8, kStart + 1000, "rt-8");
  sdk_->logout();
  EXPECT_EQ(sdk_->currentAccountId(), 0u);
  // Logout leaves empty items in the keychain instead of removing them.
  EXPECT_EQ(item("quarnetSDKCurrentAccountId"), json::object());
  EXPECT_EQ(item(sdk_->keychainKeyWithAccountId(8)), json::object());
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(urlOf(0), "https://account.test/Login/logout");
  // The account is already cleared locally, yet the request carries 8 and its token, so both have
  // to be read before the clearing.
  EXPECT_EQ(frameOf(0)["head"]["accountId"], 8);
  EXPECT_EQ(bodyOf(0)["accountId"], 8);
  EXPECT_EQ(bodyOf(0)["refreshToken"], "rt-8");
  EXPECT_EQ(make()->currentAccountId(), 0u);

  std::optional<qkl::Error> error;
  EXPECT_EQ(sdk_->getTokenRemainingTimeWithError(&error), 0);
  EXPECT_EQ(error.value().code, 12);

  // An account whose token item is empty stays signed in.
  sdk_->setCurrentAccountId(9);
  // The missing token stops logout() before it clears or sends anything, and the remaining time
  // then fails with 14 instead of 12.
  QNKeychain(keychain_).storeToKeychainWithKey(json::object(), sdk_->keychainKeyWithAccountId(9));
  sdk_->logout();
  EXPECT_EQ(sdk_->currentAccountId(), 9u);
  EXPECT_EQ(requests().size(), 1u);
  error.reset();
  EXPECT_EQ(sdk_->getTokenRemainingTimeWithError(&error), 0);
  EXPECT_EQ(error.value().code, 14);
}

TEST_F(ZAVuzuvStateTest, DeviceIdentifierAndItemNamesAreStable) {
  std::string id = sdk_->getUniqueUUID();
  // 32 lower-case hex digits are 128 bits written without dashes.
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(sdk_->getUniqueUUID(), id);
  EXPECT_EQ(make()->getUniqueUUID(), id);
  EXPECT_EQ(sdk_->keychainKeyWithAccountId(42), std::string(QNSDKDomain) + "_keychain_42");
}

TEST_F(ZAVuzuvStateTest, KeptRecordsWaitForTheNextStart) {
  sdk_->setCurrentAccountId(5);
  http_->enqueue(reply(7, std::nullopt, "原密码错误"));
  sdk_->changePasswordWithOldPassword("old", "new", std::nullopt, std::nullopt, nullptr, nullptr);
  run();
  std::vector<std::string> kept = sdk_->records();
  ASSERT_EQ(kept.size(), 1u);
  // The 0 is the network status before any monitor has reported, and 7 is the code of the reply.
  EXPECT_NE(kept[0].find("|report|5|changePwd|(null)|0|7|"), std::string::npos) << kept[0];
  EXPECT_EQ(requests().size(), 1u) << "policy 2 keeps records";

  // The next start flushes them over a usable link, in one report with the account in its head.
  auto next = make();
  next->waitForRecordQueue();
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(urlOf(1), "https://report.test/Login/report");
  EXPECT_EQ(frameOf(1)["head"]["accountId"], 5);
  EXPECT_EQ(bodyOf(1), json({{"valueList", {{{"record", kept[0]}}}}}));
  EXPECT_TRUE(next->records().empty());
}

// Flags fixed by the test.
class FixedSource : public QNReachabilitySource {
 public:
  explicit FixedSource(uint32_t flags) : flags_(flags) {}
  std::optional<uint32_t> flags() override { return flags_; }
  // The change callback is dropped, so this source never signals a later change.
  bool start(std::function<void()>) override {
    ++starts;
    return true;
  }
  void stop() override {}

  int starts = 0;

 private:
  uint32_t flags_;
};

TEST_F(ZAVuzuvStateTest, NetworkChangesSetTheStatusThatRecordsCarry) {
  EXPECT_EQ(sdk_->networkStatus(), 0);
  // This monitor is not handed to sdk_ here; starting it and letting callbacks run is enough to
  // change the status of sdk_.
  auto offline = std::make_shared<QNReachability>(std::make_unique<FixedSource>(0));
  ASSERT_TRUE(offline->startNotifier());
  run();
  EXPECT_EQ(sdk_->networkStatus(), kQNNotReachable);
  EXPECT_NE(sdk_->apiRecordWithApiName("ping", 0, 1).find("|(null)|10|0|"), std::string::npos);

  auto wifi = std::make_shared<QNReachability>(std::make_unique<FixedSource>(kQNReachabilityFlagReachable));
  ASSERT_TRUE(wifi->startNotifier());
  run();
  EXPECT_EQ(sdk_->networkStatus(), kQNReachableViaWiFi);
}

TEST_F(ZAVuzuvStateTest, TheStartUpFlushWaitsForTheFirstNetworkStatus) {
  sdk_->setCurrentAccountId(5);
  http_->enqueue(reply(7, std::nullopt, "原密码错误"));
  sdk_->changePasswordWithOldPassword("old", "new", std::nullopt, std::nullopt, nullptr, nullptr);
  run();
  ASSERT_EQ(sdk_->records().size(), 1u);
  const size_t sent = requests().size();

  // Before its monitor has reported, the network reads 0, which would send at once.
  auto offline = make(std::make_shared<QNReachability>(std::make_unique<FixedSource>(0)));
  offline->waitForRecordQueue();
  EXPECT_EQ(requests().size(), sent) << "nothing goes before the first status";
  run();
  offline->waitForRecordQueue();
  EXPECT_EQ(offline->networkStatus(), kQNNotReachable);
  EXPECT_EQ(requests().size(), sent) << "no network: the records stay";
  EXPECT_EQ(offline->records().size(), 1u);
  // Destroyed first, so that two instances do not hold the same record when the next one flushes
  // it.
  offline.reset();

  auto online = make(std::make_shared<QNReachability>(std::make_unique<FixedSource>(kQNReachabilityFlagReachable)));
  online->waitForRecordQueue();
  EXPECT_EQ(requests().size(), sent);
  run();
  online->waitForRecordQueue();
  ASSERT_EQ(requests().size(), sent + 1) << "sent once the network is known";
  EXPECT_EQ(urlOf(sent), "https://report.test/Login/report");
  EXPECT_TRUE(online->records().empty());
}

// A library that watches the network later starts its monitor at initApp() (or watchNetwork()),
// once; its start-up flush still waits for the first status.
TEST_F(ZAVuzuvStateTest, ALateNetworkWatchStartsAtRegistrationAndTheFlushWaitsForIt) {
  sdk_->setCurrentAccountId(5);
  http_->enqueue(reply(7, std::nullopt, "原密码错误"));
  sdk_->changePasswordWithOldPassword("old", "new", std::nullopt, std::nullopt, nullptr, nullptr);
  run();
  ASSERT_EQ(sdk_->records().size(), 1u);
  // The initApp pass comes first and sends the kept record. The second pass has nothing left to
  // flush, so the report is checked in the first one alone.
  for (const bool byInitApp : {true, false}) {
    SCOPED_TRACE(byInitApp ? "initApp" : "watchNetwork");
    const size_t sent = requests().size();
    auto source = std::make_unique<FixedSource>(kQNReachabilityFlagReachable);
    // Still valid after the move below: the monitor owns the source, and `later` holds the monitor
    // while the count is read.
    FixedSource* watched = source.get();
    auto later = make(std::make_shared<QNReachability>(std::move(source)), /*watchNetworkLater=*/true,
                      /*registered=*/false);
    run();
    EXPECT_EQ(watched->starts, 0);
    if (!byInitApp) later->watchNetwork();
    later->initApp("app-1", kAppKey);
    // A repeated request to watch: whichever call came first, the source may be started only once.
    later->watchNetwork();
    EXPECT_EQ(watched->starts, 1);
    later->waitForRecordQueue();
    EXPECT_EQ(requests().size(), sent) << "nothing goes before the first status";
    run();
    later->waitForRecordQueue();
    EXPECT_EQ(later->networkStatus(), kQNReachableViaWiFi);
    if (byInitApp) {
      ASSERT_EQ(requests().size(), sent + 1) << "sent once the network is known";
      EXPECT_TRUE(later->records().empty());
    }
  }
}

}  // namespace
