// Sign-in in its two stages (a scripted account library, then scripted message-server replies)
// and the role switch: what a reply stores, that an unusable reply leaves the earlier session in
// place, and that every sign-in ends in a state the screen shows.
#include <gtest/gtest.h>

#include <thread>

#include "AccountCoreFixture.h"
#include "FakeAccountSignIn.h"
#include "account/ProfileEdits.h"
#include "account/QKLLoginViewModel.h"
#include "account/QKLRoleSelectedViewModel.h"
#include "account/QKLRoleSwitchManager.h"
#include "classinfo/QKLClassInfoManager.h"
#include "core/ClassInfoModule.h"
#include "foundation/ErrorReason.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"

namespace qkl::testing {
namespace {

// Lists the users of the stored cookies in the storage's own order, so a test can compare the
// whole content and notice an extra session as well as a missing one.
std::vector<int64_t> storedUserIds(QKLCookieStorage& cookies) {
  std::vector<int64_t> ids;
  for (const auto& cookie : cookies.cookies()) ids.push_back(cookie->userId());
  return ids;
}

// Drives the login view model over a fake account library and records each value of exchangeUI, so
// an empty rebuilt_ means that no rebuild was announced.
class SignInModelTest : public AccountCoreFixture {
 protected:
  void SetUp() override {
    AccountCoreFixture::SetUp();
    model_ = std::make_shared<QKLLoginViewModel>(loginServices(library_));
    model_->setUserName("teacher_wang");
    // With a token set by hand, a test can call login() directly and skip the library stage.
    model_->setOnceToken("once");
    exchange_ = core_->login().exchangeUI().signal().subscribeNext([this](const bool& v) { rebuilt_.push_back(v); });
  }
  void TearDown() override {
    // The listener appends to rebuilt_, so it ends before the base class tears down the core.
    exchange_.dispose();
    AccountCoreFixture::TearDown();
  }

  // Builds a successful reply body with empty tokens, since the session arrives in the header.
  // First login is off; a test that needs it changes the reply before sending it.
  std::shared_ptr<QKLLoginRsp> reply(int64_t loginUserId, std::vector<std::shared_ptr<QKLUserInfo>> roles) {
    auto rsp = std::make_shared<QKLLoginRsp>();
    rsp->setToken("");
    rsp->setRefresh_token("");
    rsp->setUserInfoList(std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>(std::move(roles)));
    rsp->setLoginUserId(loginUserId);
    rsp->setIsFirstLogin(false);
    return rsp;
  }

  // Runs only the message-server stage. The user granted in the header is passed separately from
  // the login user id in the body. Subscribing comes before the answer, because answerLast builds
  // its reply from the post that login() has just made.
  std::optional<Error> signIn(std::shared_ptr<QKLLoginRsp> rsp, int64_t grantedUser) {
    return run(model_->login(), [&] { answerLast(0, rsp, granting(grantedUser)); });
  }

  std::shared_ptr<FakeAccountSignIn> library_ = std::make_shared<FakeAccountSignIn>();
  std::shared_ptr<QKLLoginViewModel> model_;
  Disposable exchange_;
  std::vector<bool> rebuilt_;
};

TEST_F(SignInModelTest, AReplyNamingTheRoleSignsInLoadsAndRebuilds) {
  // The role to sign in is second in the list, so a model that simply took the first entry would
  // fail the checks below.
  auto rsp = reply(20002, {role(20001, 1, "王老师"), role(20002, 0, "王老师", "家长")});
  // Only the first title is set in the reply, and it is empty. The others are absent, so the
  // profile has to fill them with its defaults.
  rsp->setTabar1("");
  ASSERT_FALSE(signIn(rsp, 20002));

  auto sent = http_->requests();
  ASSERT_EQ(sent.size(), 2u) << "one login, then the signed-in user's configuration check";
  auto& profile = core_->profile();
  ASSERT_TRUE(profile.loginUser());
  EXPECT_EQ(profile.loginUser()->userId(), 20002);
  EXPECT_EQ(profile.roleList()->size(), 2u);
  EXPECT_EQ(core_->login().cookie()->userId(), 20002);
  EXPECT_EQ(core_->login().lastLoginUser()->userId(), 20002);
  ASSERT_TRUE(core_->storage().userDB());
  EXPECT_EQ(core_->storage().userDB()->name(), "20002") << "loadUserData opened the role's store";
  EXPECT_EQ(rebuilt_, std::vector<bool>{true});
  EXPECT_EQ(profile.tabBar1(), "") << "a title the reply carries, even empty, wins";
  EXPECT_EQ(profile.tabBar2(), "班级圈");
  EXPECT_EQ(profile.tabBar4(), "我");
}

TEST_F(SignInModelTest, AFirstSignInOfAVisitorLoadsWithoutRebuilding) {
  auto rsp = reply(20031, {role(20031, 7, "赵访客")});
  rsp->setIsFirstLogin(true);
  ASSERT_FALSE(signIn(rsp, 20031));
  EXPECT_TRUE(model_->isFirstLogin());
  // The role's store is opened as in any sign-in, but no rebuild is announced.
  EXPECT_TRUE(rebuilt_.empty());
  ASSERT_TRUE(core_->storage().userDB());
  EXPECT_EQ(core_->profile().tabBar1(), "成长社区");
}

TEST_F(SignInModelTest, AReplyWithoutTheSignedInRoleLeavesTheEarlierSession) {
  // The round without a session has to come first: signedInAs stores a cookie that stays in place
  // for the second round.
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier);
    std::shared_ptr<QKLCookie> before = earlier ? signedInAs(20011) : nullptr;
    // The header grants a session to user 999 while the list holds only 20001, so the model must
    // not keep what the header granted.
    auto error = signIn(reply(999, {role(20001, 1, "王老师")}), 999);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QKLLoginViewModel::kNoLoginUserCode);
    EXPECT_EQ(errorMessage(*error), "未找到有效的登录用户");
    // Compares pointers: the very same cookie object must still be current, or none in the first
    // round.
    EXPECT_EQ(core_->login().cookie(), before);
    // The session granted to 999 must not remain in storage either.
    EXPECT_EQ(storedUserIds(core_->cookies()), earlier ? std::vector<int64_t>{20011} : std::vector<int64_t>{});
    EXPECT_EQ(core_->profile().roleList(), nullptr);
    EXPECT_EQ(core_->storage().userDB(), nullptr);
    EXPECT_TRUE(rebuilt_.empty());
  }
}

using Step = QKLLoginViewModel::SignInEvent::Step;

// The steps a sign-in reported, pumping the main queue until it ended.
class SignInFlowTest : public SignInModelTest {
 protected:
  // Extends the set-up with a password, which the library stage needs, and with a record of each
  // event the model reports.
  void SetUp() override {
    SignInModelTest::SetUp();
    model_->setPassword("demo123");
    events_ = model_->signInEvents().subscribeNext([this](const QKLLoginViewModel::SignInEvent& e) { seen_.push_back(e); });
  }
  void TearDown() override {
    events_.dispose();
    SignInModelTest::TearDown();
  }
  // Every step except kBusy counts as an end, including the request for a picture code. Before the
  // first event nothing has ended.
  bool ended() const { return !seen_.empty() && seen_.back().step != Step::kBusy; }
  // Waits for about five seconds at least before giving up; the short sleeps let other threads
  // hand their work to the main queue. Running out of time is not reported here, so the caller's
  // check of the steps has to show it.
  void pump() {
    for (int i = 0; i < 5000 && !ended(); ++i) {
      main_->runUntilIdle();
      if (!ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::vector<Step> steps() const {
    std::vector<Step> out;
    for (const auto& e : seen_) out.push_back(e.step);
    return out;
  }

  Disposable events_;
  std::vector<QKLLoginViewModel::SignInEvent> seen_;
};

TEST_F(SignInFlowTest, BothStagesRunOncePerPressAndEndSignedIn) {
  model_->signIn();
  EXPECT_TRUE(model_->isSigningIn());
  model_->signIn();  // a second press while the first runs
  // The second press must not reach the library while the first attempt is still open.
  ASSERT_EQ(library_->calls.size(), 1u);
  EXPECT_EQ(library_->calls[0].accountName, "teacher_wang");
  EXPECT_EQ(library_->calls[0].password, "demo123");
  EXPECT_FALSE(library_->calls[0].session);
  // The fake numbers its calls from 1, so this is the identifier of the first login.
  EXPECT_EQ(model_->loginDataTaskIdentifier(), 1u);

  // The callback runs inside succeed, so the token and the cleared identifier can be checked at
  // once, without pumping the main queue.
  library_->succeed(10001, "once-from-library");
  EXPECT_EQ(model_->onceToken(), "once-from-library");
  // The library stage is over, so no library task is left to cancel.
  EXPECT_EQ(model_->loginDataTaskIdentifier(), 0u);
  answerLast(0, reply(20001, {role(20001, 1, "王老师")}), granting(20001));
  pump();
  EXPECT_EQ(steps(), (std::vector<Step>{Step::kBusy, Step::kSignedIn}));
  EXPECT_FALSE(seen_.back().firstLogin);
  EXPECT_FALSE(model_->isSigningIn());
  EXPECT_EQ(rebuilt_, std::vector<bool>{true});
  ASSERT_TRUE(core_->storage().loginInfoDB());
  // The stored id is the account's 10001 from the library's answer, not the role's user id 20001
  // from the message server.
  EXPECT_EQ(core_->storage().loginInfoDB()->get<int64_t>(QKLLoginViewModel::kAccountIdKey), 10001);
}

TEST_F(SignInFlowTest, EveryFailureEndsWithAText) {
  // Each case names a way to fail and the text the screen must show. An empty text means that any
  // wording will do as long as there is some.
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"the service's message", [this] { library_->fail(3, {{kQNSDKMessageKey, "帐号或密码错误"}}); },
       "帐号或密码错误"},
      {"a reason only", [this] { library_->fail(15, {}, "数据错误"); }, "数据错误"},
      {"no text at all", [this] { library_->fail(-1); }, QKLLoginViewModel::kSignInFailedText},
      // A failed exchange carries the transport's English detail, which is for logs.
      {"no connection",
       [this] {
         // Calls the stored callback directly, because the fake's fail helper puts every error
         // into the library's own domain and this case needs the URL error domain.
         library_->calls.back().failure(
             Error{kURLErrorDomain, kURLErrorCannotConnectToHost, "Could not connect to the server.", {}});
       },
       "网络连接失败"},
      {"a time-out",
       [this] { library_->calls.back().failure(Error{kURLErrorDomain, kURLErrorTimedOut, "timed out", {}}); },
       "网络错误(-1001)"},
      {"a reply without the role",
       [this] {
         // The library stage has to succeed first, so that the failure comes from the message
         // server's reply.
         library_->succeed();
         answerLast(0, reply(999, {role(20001, 1, "王老师")}), granting(999));
       },
       "未找到有效的登录用户"},
      {"a refused service sign-in",
       [this] {
         library_->succeed();
         answerLast(-2, nullptr);
       },
       ""},  // the transport's text for the code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One model serves all the cases. With the last case's kFailed still in the list, ended()
    // would be true at once and pump would return without waiting.
    seen_.clear();
    model_->signIn();
    ASSERT_TRUE(model_->isSigningIn());
    c.fail();
    pump();
    EXPECT_EQ(steps(), (std::vector<Step>{Step::kBusy, Step::kFailed}));
    if (c.text.empty()) {
      EXPECT_FALSE(seen_.back().text.empty());
    } else {
      EXPECT_EQ(seen_.back().text, c.text);
    }
    EXPECT_FALSE(model_->isSigningIn()) << "the button can be pressed again";
    // This must hold even for the cases where the library stage had already succeeded.
    EXPECT_FALSE(core_->login().hasLogin());
  }
}

TEST_F(SignInFlowTest, WithoutTheAccountLibraryASignInSaysSo) {
  // Covers both ways of having no library: no sign-in object at all, and an adapter whose library
  // no longer exists.
  for (auto signIn : {std::shared_ptr<AccountSignIn>(), AccountSignIn::over(std::weak_ptr<ZAVuzuv>())}) {
    auto model = std::make_shared<QKLLoginViewModel>(loginServices(signIn));
    std::vector<QKLLoginViewModel::SignInEvent> seen;
    Disposable events = model->signInEvents().subscribeNext([&](const QKLLoginViewModel::SignInEvent& e) { seen.push_back(e); });
    model->signIn();
    // Nothing is pumped here, so both events have to arrive while signIn is still running.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back().step, Step::kFailed);
    EXPECT_EQ(seen.back().text, AccountSignIn::kUnavailableText);
    EXPECT_FALSE(model->isSigningIn());
    EXPECT_EQ(model->loginDataTaskIdentifier(), 0u);
    // The listener refers to the vector of this loop pass and must not outlive it.
    events.dispose();
  }
}

TEST_F(SignInFlowTest, APictureCodeRepeatsTheLibraryStepWithSessionAndCode) {
  model_->signIn();
  // The library's refusal carries the picture and the session in its information map; the model
  // has to turn it into a step of its own instead of a failure.
  library_->askForPictureCode("PNG-BYTES", "session-1");
  ASSERT_EQ(steps(), (std::vector<Step>{Step::kBusy, Step::kNeedsPictureCode}));
  EXPECT_EQ(seen_.back().picture, "PNG-BYTES");
  EXPECT_EQ(seen_.back().session, "session-1");
  // The attempt is closed while the user types the code; otherwise the next signIn would be
  // ignored as a second press.
  EXPECT_FALSE(model_->isSigningIn());

  model_->signIn(QKLLoginViewModel::PictureCode{"session-1", "4719"});
  ASSERT_EQ(library_->calls.size(), 2u);
  EXPECT_EQ(library_->calls[1].session, "session-1");
  EXPECT_EQ(library_->calls[1].code, "4719");
}

TEST_F(SignInFlowTest, AModelThatGoesAwayCancelsItsLibrarySignIn) {
  model_->signIn();
  events_.dispose();
  // The fixture gives up its reference while the library still holds the callbacks of the open
  // call. The cancel arrives only if those callbacks do not keep the model alive.
  model_.reset();
  EXPECT_EQ(library_->cancelled, std::vector<uint64_t>{1});
}

TEST_F(SignInModelTest, TheForgottenPasswordLinkCarriesTheEscapedName) {
  EXPECT_EQ(QKLLoginViewModel::forgetPasswordURL(""), "qkl://forgetpassword");
  // The ampersand becomes %26 and the equals sign %3D, so a name containing them cannot split the
  // query; an empty name adds no query at all.
  EXPECT_EQ(QKLLoginViewModel::forgetPasswordURL("a&b=c"), "qkl://forgetpassword?accountName=a%26b%3Dc");
}

// Starts with a signed-in user who has three roles, of which 20001 in row 0 is current, so rows 1
// and 2 are real switches.
class RoleSwitchModelTest : public AccountCoreFixture {
 protected:
  void SetUp() override {
    AccountCoreFixture::SetUp();
    // The three roles cover the naming cases: a school without a tag, both tag and school, and
    // neither.
    auto roles = std::make_shared<QKLUserProfileManager::UserList>(QKLUserProfileManager::UserList{
        role(20001, 1, "王老师", "", "阳光小学"), role(20002, 0, "王老师", "家长", "阳光小学"), role(20003, 3, "王主任")});
    core_->profile().setRoleList(roles);
    core_->profile().setLoginUser(roles->front());
    signedInAs(20001);
    model_ = std::make_shared<QKLRoleSelectedViewModel>(roleServices());
  }

  // The row decides which role is asked for, and repliedUser is what the server names in both body
  // and header. Different values imitate a reply for the wrong user.
  std::optional<Error> switchTo(int64_t row, int64_t repliedUser) {
    return run(model_->switchUserWithIndexPath(row), [&] {
      auto rsp = std::make_shared<QKLSwitchUserRsp>();
      rsp->setUserId(repliedUser);
      answerLast(0, rsp, granting(repliedUser));
    });
  }

  std::shared_ptr<QKLRoleSelectedViewModel> model_;
};

TEST_F(RoleSwitchModelTest, NamesAndTheCheckedRow) {
  EXPECT_EQ(model_->roleNameWithIndexPath(0), "王老师(阳光小学)");
  // The name is built from nickname, tag and then the school in brackets: "王老师", "家长" and "阳光小学"
  // here. Row 2 shows that a missing school leaves no empty brackets.
  EXPECT_EQ(model_->roleNameWithIndexPath(1), "王老师家长(阳光小学)");
  EXPECT_EQ(model_->roleNameWithIndexPath(2), "王主任");
  // Three roles make 0 to 2 the valid rows, so row 3 has no name.
  EXPECT_EQ(model_->roleNameWithIndexPath(3), std::nullopt);
  EXPECT_EQ(model_->selectedIndex(), 0);
  core_->profile().setLoginUser(role(555, 0, "nobody"));
  EXPECT_EQ(model_->selectedIndex(), 0) << "a login user missing from the list checks row 0";
}

TEST_F(RoleSwitchModelTest, SwitchingMakesTheNamedRoleTheLoginUser) {
  // No answer is scripted, so the signal has to complete by itself.
  EXPECT_FALSE(run(model_->switchUserWithIndexPath(0)));
  EXPECT_TRUE(http_->requests().empty()) << "the own role sends nothing";

  ASSERT_FALSE(switchTo(1, 20002));
  EXPECT_EQ(core_->profile().loginUser()->userId(), 20002);
  EXPECT_EQ(core_->login().cookie()->userId(), 20002);
}

TEST_F(RoleSwitchModelTest, AReplyNamingAnotherUserLeavesThePreviousRoleInPlace) {
  auto before = core_->login().cookie();
  auto error = switchTo(1, 777);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, QKLRoleSelectedViewModel::kUnknownRoleCode);
  // The pointer comparison shows that the old cookie was kept and not replaced by an equal one;
  // the session granted to 777 must appear neither here nor in storage.
  EXPECT_EQ(core_->login().cookie(), before);
  EXPECT_EQ(storedUserIds(core_->cookies()), std::vector<int64_t>{20001});
  EXPECT_EQ(core_->profile().loginUser()->userId(), 20001);
}

TEST_F(RoleSwitchModelTest, TheResetReopensTheRolesDataAndOnlyLaterListenersMissIt) {
  auto& manager = core_->roleSwitch();
  std::vector<bool> early;
  // Subscribed before the switch, so this listener has to hear the reset. Empty values are
  // skipped, which leaves only real announcements in the list.
  Disposable earlyListener = manager.roleSwitchChannel().followingTerminal().signal().subscribeNext(
      [&](const std::optional<bool>& v) {
        if (v) early.push_back(*v);
      });
  ASSERT_FALSE(switchTo(1, 20002));
  // The switch itself only changes the session and the login user. This call reopens the data for
  // the new role and starts the fetches counted below.
  QKLRoleSwitchManager::restUserData();
  EXPECT_EQ(http_->pendingCount(), 4u) << "class list, behaviour and score configurations, the configuration check";
  // One failure for each of the four waiting posts.
  for (int i = 0; i < 4; ++i) http_->enqueue(FakeHttpClient::failure(kURLErrorTimedOut));
  // Let the failures reach the fetches, so no exchange outlives the core.
  for (int i = 0; i < 2000 && http_->pendingCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < 40; ++i) {
    // Forty rounds of 5 ms give the failures at least 200 ms to travel from other threads to the
    // main queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    main_->runUntilIdle();
  }
  EXPECT_EQ(early, std::vector<bool>{true});
  ASSERT_TRUE(core_->storage().userDB());
  EXPECT_EQ(core_->storage().userDB()->name(), "20002");
  EXPECT_EQ(core_->login().lastLoginUser()->userId(), 20002);

  // Replaces the announced true with an empty value. Should a new subscriber be handed the
  // channel's last value, it gets nothing to act on, so a screen opened later does not react to an
  // old switch.
  manager.roleSwitchChannel().leadingTerminal().sendNext(std::nullopt);
  std::vector<bool> late;
  Disposable lateListener = manager.roleSwitchChannel().followingTerminal().signal().subscribeNext(
      [&](const std::optional<bool>& v) {
        if (v) late.push_back(*v);
      });
  EXPECT_TRUE(late.empty());
  // Both listeners write to vectors of this test, so they end before the last pump.
  earlyListener.dispose();
  lateListener.dispose();
  main_->runUntilIdle();
}

// The teacher's classes stay the teacher's: after a switch the parent waits for the parent's own
// list (and gets the fetch's error when it fails), and a profile edit meanwhile stores no classes
// in the parent's store.
TEST_F(RoleSwitchModelTest, TheNewRoleIsNeverServedThePreviousRolesClasses) {
  using ClassList = QKLUserProfileManager::ClassList;
  // The fixture signs the teacher in without opening a store, so it is opened here; saveClassInfo
  // below needs one to write the list into.
  core_->storage().loadUserDB("20001");
  auto teachersClass = std::make_shared<QKLClassInfoExtension>();
  teachersClass->setClassId(501);
  teachersClass->setClassName("三年级二班");
  core_->profile().setClassList(std::make_shared<ClassList>(ClassList{teachersClass}));
  core_->profile().saveClassInfo();

  ASSERT_FALSE(switchTo(1, 20002));
  QKLRoleSwitchManager::restUserData();
  // The list in memory has to be gone right after the reset, before any fetch has answered.
  EXPECT_FALSE(core_->profile().classList());

  QKLClassInfoManager* classes = core_->module<ClassInfoModule>()->classes();
  ASSERT_TRUE(classes);
  std::vector<std::shared_ptr<ClassList>> served;
  std::optional<Error> failed;
  // Subscribed while the fetches are still unanswered. The list, if one came, and the error are
  // kept apart, so the test can tell a wrongly served list from a proper failure.
  Disposable picker = classes->fetchClassList().subscribe(
      [&](const std::shared_ptr<ClassList>& list) { served.push_back(list); }, [&](const Error& e) { failed = e; }, [] {});
  EXPECT_TRUE(served.empty()) << "the parent waits for the parent's own list";

  ProfileEdits::applyMobilePhone(core_->profile(), core_->login(), "13900000000", false);
  // Confirms that the parent's store is the open one; without this the next check could pass by
  // looking into the wrong store.
  ASSERT_EQ(core_->storage().userDB()->name(), "20002");
  EXPECT_FALSE(core_->storage().userDB()->get<std::shared_ptr<ClassList>>(QKLUserProfileManager::kClassListKey))
      << "the teacher's classes were written into the parent's store";

  // Every fetch fails (the configurations' and the class list's).
  for (int i = 0; i < 2000 && !failed; ++i) {
    // The posts are not told apart: a failure is queued on every pass that finds one waiting,
    // until the picker's own error arrives.
    if (http_->pendingCount() > 0) http_->enqueue(FakeHttpClient::failure(kURLErrorTimedOut));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    main_->runUntilIdle();
  }
  // The picker may fail while other fetches still wait; they are failed as well, so that no
  // exchange outlives the core.
  for (int i = 0; i < 2000 && http_->pendingCount() > 0; ++i) {
    http_->enqueue(FakeHttpClient::failure(kURLErrorTimedOut));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(failed) << "a failed fetch is an error, not the teacher's list";
  EXPECT_TRUE(served.empty());
  // The picker's callbacks refer to variables of this test, so it is disposed before the main
  // queue runs once more.
  picker.dispose();
  main_->runUntilIdle();
}

}  // namespace
}  // namespace qkl::testing
