// The account screens offscreen against the development server: a registration with an SMS code
// read from the server's log, a password change after which the old password no longer signs in,
// and a forgotten password reset by SMS code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include "AccountService.h"
#include "AccountServiceLog.h"
#include "CoreAccountServices.h"
#include "LoopbackAccounts.h"
#include "MessageServer.h"
#include "ProfileService.h"
#include "account/screens/AccountScreens.h"
#include "account/screens/LoginScreens.h"
#include "account/screens/QKLPersonRegisterViewController.h"
#include "account/screens/QKLUserMobileController.h"
#include "account/screens/SuccessDetailsOverlay.h"
#include "account/screens/UpdatePwdViewController.h"
#include "account/screens/VerCodeViewController.h"
#include "common/screens/StatusOverlay.h"
#include "core/ClientCore.h"
#include "core/CoreTesting.h"
#include "foundation/MainQueue.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/QtMainQueue.h"
#include "ui/ScreenRegistry.h"
#include "ui/TextField.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl {
namespace {

using devserver::AccountService;
using devserver::MessageServer;
using devserver::ProfileService;

// The account service and the client library are both set up with this one value.
constexpr const char* kAppKey = "account-flow-app-key-0123456789";

// Polls `done` about every 10 ms for up to 20 seconds and returns false on timeout. QTest::qWait
// keeps the Qt event loop running between polls, so replies and timers that arrive on this thread
// can make the condition true; a plain sleep would block them.
bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QTest::qWait(10);
  }
  return true;
}

// Gives each test its own servers, client library, core and window, with the sign-in screen at the
// root of the navigation stack. Tests drive the screens through type() and tap(), then confirm the
// outcome with librarySignsIn(), which asks the account library directly and so does not depend on
// what a screen claims.
class AccountFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::application();
    // The process id and test name keep parallel runs out of each other's folders. Removing the
    // folder first clears what an aborted run with the same id may have left.
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("qkl_account_flow_") + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Installed before the services and the core are built; the earlier queue is kept so that
    // TearDown can put it back.
    previous_ = MainQueue::setCurrent(main_);
    Bundle::resetMainBundle();

    AccountService::Options accountOptions;
    accountOptions.appKey = kAppKey;
    accountOptions.log = [this](const std::string& line) {
      // Guards log_ against smsCodeFromLog, which reads it under the same mutex.
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    accounts_ = std::make_shared<AccountService>(accountOptions);
    // The account service has to listen first: its port goes to the client library below, and the
    // message server and profile service are built on top of it.
    const int accountPort = test::listenWithTestCertificate(*accounts_);
    ASSERT_GT(accountPort, 0);
    MessageServer::Options serverOptions = test::messageServerOptions(accounts_);
    server_ = std::make_shared<MessageServer>(serverOptions);
    profileService_ = std::make_shared<ProfileService>(*accounts_, *server_);
    ProfileService::install(profileService_);
    ASSERT_GT(server_->listen(), 0);

    sdk_ = test::loopbackAccountLibrary(accountPort, dir_, "app-account-flow", kAppKey);

    defaults_ = std::make_shared<UserDefaults>(dir_ / "defaults.json");
    ClientCore::Environment environment;
    ::qkl::test::useTestFolder(environment, dir_, defaults_);
    environment.serverAddresses = std::vector<std::string>{"http://127.0.0.1:" + std::to_string(server_->port())};
    // The factory hands out the library the test already holds, so the core and the direct sign-in
    // checks work on one instance.
    environment.makeAccountLibrary = [sdk = sdk_] { return sdk; };
    core_ = std::make_unique<ClientCore>(std::move(environment));
    // Each exchangeUI signal adds one to the counter. Tests wait for it to reach 1 to learn that
    // the program asked for its interface to be rebuilt.
    rebuilt_ = core_->login().exchangeUI().signal().subscribeNext([this](const bool&) { ++rebuilds_; });

    // Registration comes before the lookup of QKLLoginController below. The services hold raw
    // pointers into core_, so every test registers again with its own core.
    registerLoginScreens(ScreenRegistry::shared(), test::coreAccountServices(*core_));
    registerAccountScreens(ScreenRegistry::shared(), test::coreAccountServices(*core_));
    window_ = std::make_unique<Window>();
    window_->resize(375, 667);
    window_->show();
    navigation_ = ScreenRegistry::shared().instantiateWithNavigationBar("QKLLoginController");
    window_->setRootViewController(navigation_);
    test::settle();
  }

  void TearDown() override {
    // Teardown runs from the users to what they use. The subscription captures `this` and goes
    // first; the window and screens go before core_, whose objects their services point to; the
    // library is idle before the core is released; the servers stop last.
    rebuilt_.dispose();
    window_.reset();
    navigation_.reset();
    test::settle();
    sdk_->waitForIdle();
    core_.reset();
    sdk_.reset();
    server_->stop();
    accounts_->stop();
    MainQueue::setCurrent(previous_);
    std::filesystem::remove_all(dir_);
  }

  template <class T>
  std::shared_ptr<T> push(const std::string& className) {
    auto screen = ScreenRegistry::shared().instantiate<T>(className);
    navigation_->pushViewController(screen, false);
    test::settle();
    return screen;
  }

  // Replaces the field's content. Without clear(), a second call would append, and the phone
  // number typed after 1390000123 would start with those ten digits.
  static void type(TextField* field, const QString& text) {
    field->setFocus();
    field->clear();
    // Key clicks carry ASCII only; other text arrives as an input method would commit it.
    bool ascii = true;
    // One character outside ASCII sends the whole text through insert().
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
      QTest::keyClicks(field, text);
    } else {
      field->insert(text);
    }
  }

  // Returns false without clicking when the button is disabled, or when the overlay stays busy
  // until the timeout. True means only that the work ended, perhaps with an error or a refused
  // input, so callers check the overlay's text or state next.
  static bool tap(Button* button) {
    if (!button->isEnabled()) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return waitFor([] { return StatusOverlay::state() != StatusOverlay::State::kBusy; });
  }

  // The last SMS code the account service's log shows for `phone`.
  std::string smsCodeFromLog(const std::string& phone) {
    std::lock_guard lock(logMutex_);
    return test::lastSmsCode(log_, phone);
  }

  // Whether the account library accepts `name` with `password`.
  bool librarySignsIn(const std::string& name, const std::string& password) {
    // Stays empty until one of the callbacks runs, which keeps "no answer yet" apart from
    // "refused". A timeout fails the test and also reports false.
    std::optional<bool> accepted;
    sdk_->loginWithAccountName(
        name, password, std::nullopt, std::nullopt, [&](const LoginResp&) { accepted = true; },
        [&](const Error&) { accepted = false; });
    EXPECT_TRUE(waitFor([&] { return accepted.has_value(); }));
    return accepted.value_or(false);
  }

  // A session of `name` as the sign-in screen would open it.
  void signIn(const std::string& name, const std::string& password) {
    // Signing in takes two steps: the account library exchanges name and password for a one-time
    // token, then the message server accepts that token and returns the user list and the id of
    // the signed-in user.
    std::optional<std::string> once;
    sdk_->loginWithAccountName(
        name, password, std::nullopt, std::nullopt, [&](const LoginResp& resp) { once = resp.onceToken.value_or(""); },
        [&](const Error&) { once = ""; });
    ASSERT_TRUE(waitFor([&] { return once.has_value(); }));
    auto request = std::make_shared<QKLLoginReq>();
    request->setSdk_token(*once);
    std::shared_ptr<QKLLoginRsp> reply;
    bool ended = false;
    // Both an error and a completion set `ended`, so a refused login ends the wait at once; the
    // missing reply then fails the check that follows.
    Disposable subscription = core_->session().send<QKLLoginRsp>(request).subscribe(
        [&](const std::shared_ptr<QKLLoginRsp>& value) { reply = value; }, [&](const Error&) { ended = true; },
        [&] { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended; }));
    ASSERT_TRUE(reply && reply->userInfoList());
    // The list is stored first, and the signed-in user is then looked up by id through the same
    // profile.
    core_->profile().setRoleList(std::make_shared<QKLUserProfileManager::UserList>(*reply->userInfoList()));
    core_->profile().setLoginUser(core_->profile().userInfoWithId(reply->loginUserId()));
  }

  std::filesystem::path dir_;
  std::shared_ptr<QtMainQueue> main_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::shared_ptr<AccountService> accounts_;
  std::shared_ptr<MessageServer> server_;
  std::shared_ptr<ProfileService> profileService_;
  std::shared_ptr<ZAVuzuv> sdk_;
  std::shared_ptr<UserDefaults> defaults_;
  std::unique_ptr<ClientCore> core_;
  Disposable rebuilt_;
  // Counts exchangeUI signals since SetUp.
  int rebuilds_ = 0;
  std::unique_ptr<Window> window_;
  std::shared_ptr<NavigationController> navigation_;
  std::mutex logMutex_;
  // Guarded by logMutex_.
  std::vector<std::string> log_;
};

TEST_F(AccountFlowTest, APersonRegistersWithTheSmsCodeAndSignsIn) {
  auto screen = push<QKLPersonRegisterViewController>("QKLPersonRegisterViewController");
  ASSERT_TRUE(screen);
  // Ten digits, one short of a number. The tap still succeeds because the button is enabled; the
  // refusal shows in the overlay's text.
  type(screen->phoneTextField(), "1390000123");
  ASSERT_TRUE(tap(screen->verCodeButton()));
  EXPECT_EQ(StatusOverlay::text(), "请输入有效的手机号码") << "ten digits";
  type(screen->phoneTextField(), "1390000123456");
  EXPECT_EQ(screen->phoneTextField()->text(), "13900001234") << "typing stops at eleven characters";
  ASSERT_TRUE(tap(screen->verCodeButton()));
  ASSERT_EQ(StatusOverlay::text(), "发送成功");
  EXPECT_FALSE(screen->verCodeButton()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return screen->verCodeButton()->title() == "59秒后重发"; }));
  const std::string code = smsCodeFromLog("13900001234");
  // Stops here if the log held no code, before an unusable one is typed.
  ASSERT_EQ(code.size(), 6u);

  // The password and code are filled in validly as well, so the short nickname is the one thing
  // left to keep the button disabled.
  type(screen->nickNameTextField(), "新");
  type(screen->pwdTextField(), "first123");
  type(screen->verCodeTextField(), QString::fromStdString(code));
  EXPECT_FALSE(screen->confirmButton()->isEnabled()) << "a nickname of one character";
  type(screen->nickNameTextField(), "新同学");
  ASSERT_TRUE(tap(screen->confirmButton()));
  ASSERT_EQ(StatusOverlay::text(), "注册成功");
  ASSERT_TRUE(waitFor([&] { return rebuilds_ == 1; })) << "the sign-in screen comes back a second later";
  auto stored = core_->storage().loginInfoDB()->get<int64_t>("accountId");
  ASSERT_TRUE(stored);
  ASSERT_EQ(accounts_->accountsOfPhone("13900001234").size(), 1u);
  // The store keeps the id as a signed 64-bit value and the service as an unsigned one, hence the
  // cast. The size check above makes front() valid.
  EXPECT_EQ(static_cast<uint64_t>(*stored), accounts_->accountsOfPhone("13900001234").front().accountId);
  EXPECT_TRUE(librarySignsIn("13900001234", "first123"));
}

TEST_F(AccountFlowTest, AfterAPasswordChangeTheOldPasswordNoLongerSignsIn) {
  signIn("teacher_wang", "demo123");
  // An ASSERT that fails inside signIn leaves only that helper, so this check is needed to end the
  // test when no session came up.
  ASSERT_TRUE(core_->login().hasLogin());
  auto screen = push<UpdatePwdViewController>("UpdatePwdViewController");
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->hasShowBindView()) << "the teacher has a mobile number";
  // The eye button offers what a tap does: "显示" over dots, "隐藏" over plain text.
  EXPECT_TRUE(screen->pwdTf()->isSecureTextEntry());
  EXPECT_EQ(screen->eyeBtn()->title(screen->eyeBtn()->currentState()), "显示");
  ASSERT_TRUE(tap(screen->eyeBtn()));
  EXPECT_FALSE(screen->pwdTf()->isSecureTextEntry());
  EXPECT_EQ(screen->eyeBtn()->title(screen->eyeBtn()->currentState()), "隐藏");
  type(screen->oldPwdTf(), "demo12");
  // The space and the exclamation mark are dropped as they are typed, leaving changed1, which the
  // later steps submit.
  type(screen->pwdTf(), "changed 1!");
  EXPECT_EQ(screen->pwdTf()->text(), "changed1") << "only letters and digits reach a password";
  // Seven letters and digits fit the password format, so the refusal is about the wrong password
  // and not its shape.
  type(screen->oldPwdTf(), "wrong12");
  ASSERT_TRUE(tap(screen->submitBtn()));
  EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kError);
  EXPECT_EQ(StatusOverlay::text(), "原密码错误");

  // Only the old password is typed again; the new one is still in its field after the failed
  // attempt.
  type(screen->oldPwdTf(), "demo123");
  ASSERT_TRUE(tap(screen->submitBtn()));
  ASSERT_EQ(StatusOverlay::text(), "修改成功");
  ASSERT_TRUE(waitFor([&] { return rebuilds_ == 1; })) << "signed out a second later";
  EXPECT_FALSE(core_->login().hasLogin());
  EXPECT_FALSE(librarySignsIn("teacher_wang", "demo123"));
  EXPECT_TRUE(librarySignsIn("teacher_wang", "changed1"));
}

TEST_F(AccountFlowTest, AForgottenPasswordIsResetWithTheSmsCode) {
  // Built by hand because push() would show the screen at once, and the account name is to be set
  // before that.
  auto screen = std::make_shared<VerCodeViewController>(test::coreAccountServices(*core_));
  screen->setAccountName("李妈妈13800000002的帐号");
  navigation_->pushViewController(screen, false);
  test::settle();
  EXPECT_EQ(screen->phoneNumber()->text(), "13800000002") << "the number inside the link's account name";
  EXPECT_FALSE(screen->nextBtn()->isEnabled());
  ASSERT_TRUE(tap(screen->verCodeBtn()));
  ASSERT_EQ(StatusOverlay::text(), "发送成功");
  const std::string code = smsCodeFromLog("13800000002");
  ASSERT_EQ(code.size(), 6u);

  type(screen->pwdTf(), "reset123");
  // Picks a code that is certain to be wrong: 000000 normally, or 111111 should the real code
  // happen to be 000000.
  type(screen->verCodeTf(), code == "000000" ? "111111" : "000000");
  ASSERT_TRUE(tap(screen->nextBtn()));
  EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kError);
  EXPECT_TRUE(screen->nextBtn()->isEnabled()) << "a failed reset leaves the screen usable";
  EXPECT_EQ(navigation_->topViewController(), screen);

  type(screen->verCodeTf(), QString::fromStdString(code));
  ASSERT_TRUE(tap(screen->nextBtn()));
  ASSERT_EQ(StatusOverlay::text(), "修改成功");
  // One controller left means the reset screen was popped and only the root remains.
  EXPECT_EQ(navigation_->viewControllers().size(), 1u) << "back at the sign-in screen";
  EXPECT_FALSE(librarySignsIn("parent_li", "demo123"));
  EXPECT_TRUE(librarySignsIn("parent_li", "reset123"));
}

TEST_F(AccountFlowTest, ANewNumberIsSentOnceWhileTheChangeRunsAndTheSessionStays) {
  signIn("parent_li", "demo123");
  auto screen = push<QKLUserMobileController>("QKLUserMobileController");
  ASSERT_TRUE(screen);
  type(screen->mobileTextField(), "13700000009");
  ASSERT_TRUE(tap(screen->getIdentifyCodeButton()));
  ASSERT_EQ(StatusOverlay::text(), "发送成功");
  type(screen->codeTextField(), QString::fromStdString(smsCodeFromLog("13700000009")));
  type(screen->passwordTextField(), "demo123");
  ASSERT_TRUE(screen->confirmButton()->isEnabled());

  // Counts the profile changes that reached the server, so a duplicate shows up even if the screen
  // hides it.
  auto modifications = [&] {
    int count = 0;
    for (const auto& [name, id] : server_->received()) count += name == "ModifyUserInfoReq" ? 1 : 0;
    return count;
  };
  // Called directly because tap() waits until the overlay is no longer busy, and it refuses a
  // disabled button. Either would prevent a second confirm while the first is still running.
  screen->confirmAction();
  EXPECT_TRUE(screen->busy());
  EXPECT_FALSE(screen->confirmButton()->isEnabled());
  screen->confirmAction();
  ASSERT_TRUE(waitFor([&] { return !screen->busy(); }));
  EXPECT_EQ(modifications(), 1) << "a second tap while the change ran sent nothing";
  EXPECT_EQ(core_->profile().loginUser()->mobilePhone(), "13700000009");
  EXPECT_TRUE(core_->login().hasLogin()) << "the session stays";
  ASSERT_TRUE(SuccessDetailsOverlay::current());
  EXPECT_EQ(SuccessDetailsOverlay::current()->label()->text(), "帐号更新成功!");
  EXPECT_TRUE(SuccessDetailsOverlay::current()->details()->text().contains("13700000009"));
  // The clock starts once the overlay is already up, so the measured time can fall a little short
  // of its full display time; the bound below is a minimum only.
  const auto shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitFor([&] { return navigation_->topViewController() != screen; })) << "the screen closes after the overlay";
  EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(2900));
  // The new number now works as the account name, with the password unchanged.
  EXPECT_TRUE(librarySignsIn("13700000009", "demo123"));
}

}  // namespace
}  // namespace qkl
