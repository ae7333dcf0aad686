// A demo user signs in end to end: the account library against the account service over HTTPS,
// then the session against the message server with the once-token it got.
#include <gtest/gtest.h>

#include "AccountService.h"
#include "LoopbackAccounts.h"
#include "SessionFixture.h"
#include "foundation/ErrorReason.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl::testing {
namespace {

using qkl::devserver::AccountService;

// Both the account service's options and the account library get this key, so the two sides agree
// on it.
constexpr const char* kAppKey = "integration-app-key-0123456789";

// Joins two servers in one process. The message server redeems a once-token by calling straight
// into the AccountService object that issued it, so only the client's own traffic crosses the
// network.
class EndToEndSignInTest : public SessionFixture {
 protected:
  void SetUp() override {
    AccountService::Options options;
    options.appKey = kAppKey;
    accounts_ = std::make_shared<AccountService>(options);
    accountPort_ = test::listenWithTestCertificate(*accounts_);
    ASSERT_GT(accountPort_, 0);
    SessionFixture::SetUp();
    // The message server of this test redeems the account service's once-tokens.
    server_ = startServer([accounts = accounts_](const std::string& token) { return accounts->redeemOnceToken(token); });
    useAddresses({addressOf(*server_)});

    sdk_ = test::loopbackAccountLibrary(accountPort_, dir_, "app-it", kAppKey);
  }

  void TearDown() override {
    // Requests still in flight finish while the account service is running. That service is
    // stopped last, after the session side that redeems tokens through it.
    sdk_->waitForIdle();
    sdk_.reset();
    SessionFixture::TearDown();
    accounts_->stop();
  }

  // Turns the callback sign-in into a blocking call. An error, a timeout and a response without a
  // once-token all come back as nullopt, so callers learn only that there is no token.
  std::optional<std::string> onceToken(const std::string& name, const std::string& password) {
    // Shared with both callbacks, so an answer that arrives after the wait has given up still
    // finds a live promise.
    auto outcome = std::make_shared<std::promise<std::optional<std::string>>>();
    sdk_->loginWithAccountName(
        name, password, std::nullopt, std::nullopt,
        [outcome](const LoginResp& resp) { outcome->set_value(resp.onceToken); },
        [outcome](const qkl::Error&) { outcome->set_value(std::nullopt); });
    auto future = outcome->get_future();
    if (future.wait_for(kWait) != std::future_status::ready) return std::nullopt;
    return future.get();
  }

  std::shared_ptr<AccountService> accounts_;
  int accountPort_ = 0;
  std::shared_ptr<ZAVuzuv> sdk_;
};

TEST_F(EndToEndSignInTest, DemoTeacherSignsInSwitchesRoleAndFetchesTheClassList) {
  auto token = onceToken("teacher_wang", "demo123");
  ASSERT_TRUE(token);
  auto request = std::make_shared<QKLLoginReq>();
  request->setSdk_token(*token);
  Outcome signedIn = send(request);
  ASSERT_TRUE(signedIn.completed) << (signedIn.error ? errorMessage(*signedIn.error) : "");
  auto reply = std::dynamic_pointer_cast<QKLLoginRsp>(signedIn.value);
  ASSERT_TRUE(reply && reply->userInfoList());
  EXPECT_EQ(reply->userInfoList()->size(), 3u);
  EXPECT_EQ(login_->cookie()->userId(), 20001);

  // A once-token is good once: a replay is refused and leaves the session as it was.
  Outcome replay = send(request);
  ASSERT_TRUE(replay.error);
  EXPECT_EQ(login_->cookie()->userId(), 20001);

  auto toParent = std::make_shared<QKLSwitchUserReq>();
  toParent->setUserId(20002);
  Outcome switched = send(toParent);
  ASSERT_TRUE(switched.completed) << (switched.error ? errorMessage(*switched.error) : "");
  EXPECT_EQ(login_->cookie()->userId(), 20002);
  // Checks the switch on both sides: the token now in the client's cookie must be one the server
  // itself maps to 20002.
  EXPECT_EQ(server_->userForToken(login_->cookie()->token().value_or("")), 20002);

  Outcome classes = send(std::make_shared<QKLGetClassListReq>());
  // The cast gives null for a missing value as well as for a reply of another type, so the next
  // assertion also catches a failed send.
  auto list = std::dynamic_pointer_cast<QKLGetClassListRsp>(classes.value);
  ASSERT_TRUE(list && list->classList());
  ASSERT_EQ(list->classList()->size(), 1u) << "the parent role sees its child's class";
  EXPECT_EQ(list->classList()->front()->classId(), 302);

  auto toSomeoneElse = std::make_shared<QKLSwitchUserReq>();
  toSomeoneElse->setUserId(20011);
  Outcome refused = send(toSomeoneElse);
  ASSERT_TRUE(refused.error) << "a role of another account is refused by the server";
  // The refusal leaves the session on the role of the earlier successful switch, not on 20001 from
  // the sign-in.
  EXPECT_EQ(login_->cookie()->userId(), 20002);
}

}  // namespace
}  // namespace qkl::testing
