// The service session against the development server's message server on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "SessionFixture.h"
#include "foundation/ErrorReason.h"
#include "session/QKLProfileFetches.h"

namespace qkl::testing {
namespace {

using Fault = qkl::devserver::MessageServer::Fault;
using FaultKind = qkl::devserver::MessageServer::FaultKind;

// Most tests here arm a fault on server_, send a request through the client core and compare the
// subscriber's outcome with what the server received and what analysis_ recorded. Faults are armed
// before the request starts, because they act on the reply to it. Subscriptions and access to the
// profile go through onMain, while the test thread does the waiting.
class SessionTest : public SessionFixture {
 protected:
  // Signs in as the demo teacher and checks that the session took.
  void signInTeacher() {
    // An ASSERT in a helper returns from the helper alone, so the calling test carries on after a
    // failed sign-in.
    Outcome outcome = signIn("teacher_wang", "demo123");
    ASSERT_TRUE(outcome.completed) << (outcome.error ? errorMessage(*outcome.error) : "");
    ASSERT_TRUE(login_->hasLogin());
  }

  // Ids of the received requests called `name`, in the order of the server's log. Equal ids mean
  // that the client sent the same request again, and a new id means a new request.
  std::vector<int32_t> idsReceived(const std::string& name) const {
    std::vector<int32_t> ids;
    for (const auto& [received, id] : server_->received()) {
      if (received == name) ids.push_back(id);
    }
    return ids;
  }
};

TEST_F(SessionTest, SignInInstallsTheSessionAndLaterRequestsCarryIt) {
  Outcome outcome = signIn("teacher_wang", "demo123");
  ASSERT_TRUE(outcome.completed);
  EXPECT_TRUE(outcome.onMainThread);
  auto reply = std::dynamic_pointer_cast<QKLLoginRsp>(outcome.value);
  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->userInfoList());
  EXPECT_EQ(reply->userInfoList()->size(), 3u) << "teacher, parent and staff roles of one account";
  // The role list tells the three apart: one nickname, a tag of its own each.
  std::set<std::string> tags;
  for (const auto& role : *reply->userInfoList()) tags.insert(role->tag().value_or(""));
  EXPECT_EQ(tags, (std::set<std::string>{"·教师", "·家长", "·校管"}));

  auto cookie = login_->cookie();
  ASSERT_TRUE(cookie);
  EXPECT_EQ(cookie->userId(), 20001);
  EXPECT_EQ(cookie->userName(), "teacher_wang");
  // A missing token becomes an empty string here, so the check fails with a readable value instead
  // of an exception.
  EXPECT_EQ(server_->userForToken(cookie->token().value_or("")), 20001) << "the server knows the token";
  ASSERT_EQ(cookies_->cookies().size(), 1u);

  Outcome classes = send(std::make_shared<QKLGetClassListReq>());
  ASSERT_TRUE(classes.completed) << (classes.error ? errorMessage(*classes.error) : "");
  auto list = std::dynamic_pointer_cast<QKLGetClassListRsp>(classes.value);
  ASSERT_TRUE(list && list->classList());
  EXPECT_EQ(list->classList()->size(), 2u);
  // Ids come from one sequence shared by all request names: LoginReq takes 1, so GetClassListReq
  // gets 2 and not a 1 of its own.
  EXPECT_EQ(idsReceived("LoginReq"), std::vector<int32_t>{1}) << "the first header of the process gets 1";
  EXPECT_EQ(idsReceived("GetClassListReq"), std::vector<int32_t>{2});
}

TEST_F(SessionTest, ProfileFetchesFillTheProfile) {
  signInTeacher();
  // Opens the store of 20001, the id this sign-in yields, before any fetch starts, so that the
  // user does not change while a reply is on its way.
  onMain([&] { storage_->loadUserDB("20001"); });
  // Runs one fetch to its end and returns its error, or none when it completed. It subscribes on
  // the main thread but waits on the test thread; waiting inside onMain would block the thread the
  // fetch was started on. The promise is shared because the callbacks may outlive this call.
  auto run = [&](qkl::Signal<bool> fetch) {
    auto done = std::make_shared<std::promise<std::optional<qkl::Error>>>();
    onMain([&] {
      fetch.subscribe([](const bool&) {}, [done](const qkl::Error& e) { done->set_value(e); },
                      [done] { done->set_value(std::nullopt); });
    });
    auto future = done->get_future();
    EXPECT_EQ(future.wait_for(kWait), std::future_status::ready);
    return future.get();
  };
  EXPECT_FALSE(run(QKLProfileFetches::fectchClassList(*profile_)));
  EXPECT_FALSE(run(QKLProfileFetches::fectchBehaviourConfig(*profile_)));
  EXPECT_FALSE(run(QKLProfileFetches::fectchScoreConfig(*profile_)));
  onMain([&] {
    ASSERT_TRUE(profile_->classList());
    ASSERT_EQ(profile_->classList()->size(), 2u);
    const auto& first = profile_->classList()->front();
    ASSERT_TRUE(first->studentDictionary());
    EXPECT_EQ(first->studentDictionary()->count(40001), 1u);
    EXPECT_EQ(first->studentDictionary()->count(40002), 1u);
    ASSERT_TRUE(profile_->behaviourConfig());
    EXPECT_EQ(profile_->behaviourConfig()->size(), 2u) << "one configuration per class";
    ASSERT_TRUE(profile_->scoreConfig());
    EXPECT_EQ(profile_->scoreConfig()->count("1"), 1u);
    EXPECT_EQ(profile_->scoreConfig()->count("2"), 1u);
  });

  // A fetch that fails leaves the earlier list and passes the error on.
  server_->injectFault(Fault::of(FaultKind::kStatus502, "GetClassListReq"));
  // The 502 must not clear what the first fetch stored: the list still has its 2 classes
  // afterwards.
  auto error = run(QKLProfileFetches::fectchClassList(*profile_));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 502);
  onMain([&] { EXPECT_EQ(profile_->classList()->size(), 2u); });
}

TEST_F(SessionTest, IdenticalPendingRequestsShareOneIdUntilOneSucceeds) {
  signInTeacher();
  // The 300 ms delay keeps the first request unanswered while the second one starts. Without it
  // the first could succeed and be forgotten, and the second would rightly get a fresh id.
  server_->injectFault(Fault::delayed(std::chrono::milliseconds(300), "GetClassListReq", 2));
  auto request = std::make_shared<QKLGetClassListReq>();
  auto first = start(request);
  auto second = start(request);
  EXPECT_TRUE(wait(std::move(first)).completed);
  EXPECT_TRUE(wait(std::move(second)).completed);
  // Sent after both replies are in, so no pending entry is left to lend its id.
  EXPECT_TRUE(send(request).completed);

  auto ids = idsReceived("GetClassListReq");
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], ids[1]) << "the second envelope took the pending one's id";
  EXPECT_GT(ids[2], ids[1]) << "after a success the same request gets a fresh id";
  EXPECT_EQ(session().pendingRequestCount(), 0u);
}

TEST_F(SessionTest, EveryFailureEndsWithItsErrorAndStatistics) {
  signInTeacher();
  // `code` is what the subscriber gets and `stat` is what analysis_ records, and the two can
  // differ. A 502 arrives as 502 but is recorded as 11; result 3002 arrives as -1 but is recorded
  // as 3002.
  struct Case {
    Fault fault;
    int64_t code;
    // The server's own text is not always shown. Result 5 passes its text on, result 7 with an
    // empty text becomes "未知错误(7)", and result 3002 has its text replaced by a fixed one.
    const char* message;
    std::optional<int16_t> stat;  // none: nothing recorded
  } cases[] = {
      {Fault::of(FaultKind::kStatus502), 502, "网关错误", 11},
      {Fault::of(FaultKind::kEmptyBody), -1, "无返回数据", 1},
      {Fault::of(FaultKind::kUndecipherableBody), -1, "无返回数据", 1},
      {Fault::of(FaultKind::kGarbageBody), -1, "解码Response错误", 1},
      {Fault::of(FaultKind::kWrongRequestId), -2, "请求包与响应包不匹配", std::nullopt},
      {Fault::of(FaultKind::kWrongRequestName), -2, "请求包与响应包不匹配", std::nullopt},
      {Fault::of(FaultKind::kBadResponseBody), 1, "解码业务Response错误", 1},
      {Fault::result(3002, "服务器的话"), -1, "此帐号不允许登陆", 3002},
      {Fault::result(7, ""), 7, "未知错误(7)", 7},
      {Fault::result(5, "班级已解散"), 5, "班级已解散", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Records pile up over the sign-in and the earlier cases, so each case is judged by the growth
    // since this point.
    const size_t recordsBefore = analysis_->records().size();
    server_->injectFault(c.fault);
    // A new object each time, yet equal to the one that failed before. The session matches
    // requests by content, so the pending count stays at 1 through all the cases instead of
    // growing.
    Outcome outcome = send(std::make_shared<QKLGetClassListReq>());
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_EQ(outcome.error->code, c.code);
    EXPECT_EQ(errorMessage(*outcome.error), c.message);
    auto records = analysis_->records();
    if (c.stat) {
      ASSERT_EQ(records.size(), recordsBefore + 1);
      EXPECT_EQ(records.back().name, "GetClassListReq");
      EXPECT_EQ(records.back().code, *c.stat);
    } else {
      EXPECT_EQ(records.size(), recordsBefore);
    }
    EXPECT_EQ(session().pendingRequestCount(), 1u) << "a failed request keeps its fingerprint";
  }
  // Each attempt after a failure is a resend of the same request: the server sees one id.
  auto ids = idsReceived("GetClassListReq");
  ASSERT_EQ(ids.size(), std::size(cases));
  // Every id equals the first one, so the failures in between never led to a new id.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), ids.front()), static_cast<long>(ids.size()));
  EXPECT_TRUE(send(std::make_shared<QKLGetClassListReq>()).completed);
  EXPECT_EQ(session().pendingRequestCount(), 0u) << "a success forgets it";
  EXPECT_TRUE(login_->hasLogin()) << "none of these ends the session";
  EXPECT_TRUE(ui_->alerts().empty());
}

TEST_F(SessionTest, AReplyLaterThanTheTimeOutFailsWithTheTimeOut) {
  signInTeacher();
  // Set after the sign-in, which keeps its usual time limit. The reply comes after 3 seconds, ten
  // times the 0.3 allowed, so the order of the two events is not in doubt.
  useTimeout(0.3);
  server_->injectFault(Fault::delayed(std::chrono::milliseconds(3000), "GetClassListReq"));
  Outcome outcome = send(std::make_shared<QKLGetClassListReq>());
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, qkl::kURLErrorTimedOut);
  // The same 11 that a 502 and a cancelled exchange are recorded with, while the subscriber sees
  // the precise error.
  EXPECT_EQ(analysis_->records().back().code, 11);
}

TEST_F(SessionTest, CreditTipIsShownUnlessTheSplashScreenIsUp) {
  signInTeacher();
  Fault tip = Fault::extraExt({{"pointCard", "积分+5"}});
  server_->injectFault(tip);
  EXPECT_TRUE(send(std::make_shared<QKLGetClassListReq>()).completed);
  // Lets work that the reply queued on the main thread run before the tips are read.
  drainMain();
  EXPECT_EQ(ui_->tips(), std::vector<std::string>{"积分+5"});

  ui_->setSplash(true);
  server_->injectFault(tip);
  EXPECT_TRUE(send(std::make_shared<QKLGetClassListReq>()).completed);
  drainMain();
  // The list keeps the earlier tip, so a size of 1 means that none was added. Without the drain
  // above, a tip still waiting in the queue would go unnoticed.
  EXPECT_EQ(ui_->tips().size(), 1u);
}

TEST_F(SessionTest, InvalidSessionShowsOneAlertForTwoFailuresAndSignsOut) {
  signInTeacher();
  // Gives the profile a login user, so that its removal can be observed below.
  onMain([&] { profile_->setLoginUser(std::make_shared<QKLUserInfo>()); });
  // Each fault names its request, so both replies are predictable whichever request arrives first.
  server_->injectFault(Fault::result(1002, "登录已失效", "GetClassListReq"));
  server_->injectFault(Fault::result(2012, "", "GetAddressBookReq"));
  // Both requests start before either is waited for, so the second failure arrives while the first
  // alert is still unanswered.
  auto first = start(std::make_shared<QKLGetClassListReq>());
  auto second = start(std::make_shared<QKLGetAddressBookReq>());
  Outcome a = wait(std::move(first));
  Outcome b = wait(std::move(second));
  // Sharing one alert must not swallow an error: each subscriber still gets its own code.
  ASSERT_TRUE(a.error && b.error);
  EXPECT_EQ(a.error->code, 1002);
  EXPECT_EQ(errorMessage(*a.error), "登录已失效");
  EXPECT_EQ(b.error->code, 2012);
  drainMain();
  EXPECT_EQ(ui_->alerts(), std::vector<std::string>{"请重新登录/确定"});
  onMain([&] { EXPECT_FALSE(profile_->loginUser()) << "the login user goes when the alert shows"; });

  // lastConfirm() returns the alert's handler, and calling it stands for the user pressing the
  // button. That press has to end the session and remove the cookie.
  onMain([&] { ui_->lastConfirm()(); });
  EXPECT_FALSE(login_->hasLogin());
  EXPECT_TRUE(cookies_->cookies().empty()) << "the user's cookie leaves the storage";

  // The button cleared the flag: the next invalid session asks again.
  signInTeacher();
  server_->injectFault(Fault::result(1002, "", "GetClassListReq"));
  EXPECT_TRUE(send(std::make_shared<QKLGetClassListReq>()).error);
  drainMain();
  // One alert from the pair above and one from this failure.
  EXPECT_EQ(ui_->alerts().size(), 2u);
}

// A subscriber that reacts to the error (signing out, asking again) must already find the
// session marked invalid and the alert up.
TEST_F(SessionTest, TheReloginAlertIsUpBeforeTheInvalidSessionErrorArrives) {
  signInTeacher();
  onMain([&] { profile_->setLoginUser(std::make_shared<QKLUserInfo>()); });
  server_->injectFault(Fault::result(1002, "登录已失效", "GetClassListReq"));
  // Holds the number of alerts and whether a login user was left, both taken inside the error
  // handler. Reading them after the wait would also pass if the alert came later than the error.
  std::promise<std::pair<size_t, bool>> seen;
  onMain([&] {
    session().sendHttpRequest(std::make_shared<QKLGetClassListReq>()).subscribe([](const auto&) {}, [&](const qkl::Error&) {
      seen.set_value({ui_->alerts().size(), profile_->loginUser() != nullptr});
    });
  });
  auto future = seen.get_future();
  ASSERT_EQ(future.wait_for(kWait), std::future_status::ready);
  auto [alerts, loginUserLeft] = future.get();
  // No drainMain before this, unlike in the other alert tests, because the alert must not depend
  // on work still queued.
  EXPECT_EQ(alerts, 1u);
  EXPECT_FALSE(loginUserLeft);
}

TEST_F(SessionTest, RefusedSignInLeavesNoSession) {
  // The name and password are right here, so the refusal comes from the injected result alone. The
  // second sign-in below has no fault and is refused by the server's own check.
  server_->injectFault(Fault::result(5, "密码错误", "LoginReq"));
  Outcome outcome = signIn("teacher_wang", "demo123");
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, 5);
  EXPECT_FALSE(login_->hasLogin()) << "a token in a refused reply must not become the session";
  EXPECT_TRUE(cookies_->cookies().empty());

  Outcome wrong = signIn("teacher_wang", "not-the-password");
  ASSERT_TRUE(wrong.error);
  EXPECT_EQ(wrong.error->code, qkl::devserver::MessageServer::kSignInRefused);
  EXPECT_FALSE(login_->hasLogin());
}

TEST_F(SessionTest, RequestsWithoutASessionAreRefusedByTheServer) {
  // No sign-in and no fault: the server itself answers 1002, the code the client treats as an
  // invalid session.
  Outcome outcome = send(std::make_shared<QKLGetClassListReq>());
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, 1002);
}

TEST_F(SessionTest, FailsOverToTheNextAddressWhenAServerIsDown) {
  auto second = startServer();
  // Read before the stop, so the list below can start with an address at which nothing listens any
  // more.
  const std::string down = addressOf(*server_);
  server_->stop();
  useAddresses({down, addressOf(*second)});

  // The request that meets the dead server fails and is not moved to the next address by itself.
  // The failure switches the address for the request after it.
  Outcome failed = signIn("teacher_wang", "demo123");
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, qkl::kURLErrorCannotConnectToHost);
  EXPECT_FALSE(core_->urlSession().serverAddress()) << "a failed post drops the cached address";
  auto addresses = QNServerAddressManager::sharedInstance();
  // The switch of address is finished in the background, so the index may be read only after this
  // wait.
  addresses->waitForPendingChanges();
  EXPECT_EQ(addresses->curIndex(), 1);
  // The index is also written to the user defaults, and both must name the second address.
  EXPECT_EQ(defaults_->integerForKey(QNServerAddressManager::serverIndexKey()), 1);

  Outcome retried = signIn("teacher_wang", "demo123");
  ASSERT_TRUE(retried.completed) << (retried.error ? errorMessage(*retried.error) : "");
  EXPECT_EQ(core_->urlSession().serverAddress(), addressOf(*second));
  // The second server saw the retry alone, since the failed attempt never reached it.
  EXPECT_EQ(second->received().size(), 1u);
}

TEST_F(SessionTest, TheCookieOutlivesARestartOfTheClientCore) {
  signInTeacher();
  // Copied before the core goes away, to be compared with what the new core reads from the cookie
  // storage.
  const std::string token = login_->cookie()->token().value_or("");
  dropClientCore();
  makeClientCore();
  // A new core does not sign in by itself; cookieLogin has to restore the session for a given user
  // id.
  EXPECT_FALSE(login_->hasLogin());
  ASSERT_TRUE(login_->cookieLogin(20001));
  EXPECT_EQ(login_->cookie()->token(), token);
  EXPECT_TRUE(send(std::make_shared<QKLGetClassListReq>()).completed) << "the server still takes the stored session";
  EXPECT_FALSE(login_->cookieLogin(20011)) << "no cookie of another user";
}

TEST_F(SessionTest, DisposingASubscriptionCancelsItsExchange) {
  signInTeacher();
  // Five seconds leave ample time to dispose while the reply is outstanding. The loop below waits
  // for two received requests, LoginReq and GetClassListReq, so that the cancellation hits an
  // exchange already under way.
  server_->injectFault(Fault::delayed(std::chrono::milliseconds(5000), "GetClassListReq"));
  qkl::Disposable handle;
  auto future = start(std::make_shared<QKLGetClassListReq>(), &handle);
  while (server_->received().size() < 2) std::this_thread::yield();
  // Taken before the dispose, because the record of the cancellation is the one addition the test
  // looks for.
  const size_t recordsBefore = analysis_->records().size();
  onMain([&] { handle.dispose(); });
  // The cancellation reaches the completion, which records the transport failure.
  for (int i = 0; i < 2000 && analysis_->records().size() == recordsBefore; ++i) {
    // Up to 2000 rounds of 5 ms, about 10 seconds, before the check below fails.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(analysis_->records().size(), recordsBefore + 1);
  EXPECT_EQ(analysis_->records().back().code, 11);
  // Runs what is left on the main queue, so a late delivery would have happened before the next
  // check.
  drainMain();
  // The subscriber let go of its observer without calling it.
  EXPECT_THROW(future.get(), std::future_error) << "nothing is delivered";
}

}  // namespace
}  // namespace qkl::testing
