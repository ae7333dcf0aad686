// The whole program against the development server in-process: a teacher signs in on the login
// screen and reaches the tabs, a push raises a count and a tab dot that clearing removes, a role
// switch to the parent keeps the tabs over the parent's session, signing out returns to the login
// screen and the next user gets the device; a switch to and from the visitor role changes the
// tab set and takes the device along; the forgotten-password link opens its screen with the
// account filled in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/CoreTesting.h"
#include "AccountService.h"
#include "MessageServer.h"
#include "account/screens/QKLLoginController.h"
#include "account/screens/QKLPersonRegisterViewController.h"
#include "account/screens/QKLRoleSelectedViewController.h"
#include "account/screens/SetPwdViewController.h"
#include "common/screens/StatusOverlay.h"
#include "account/screens/UpdatePwdViewController.h"
#include "account/screens/VerCodeViewController.h"
#include "app/AppDelegate.h"
#include "app/DesktopLifeCycle.h"
#include "config/QKLConfigManager.h"
#include "devserver/counts/PushService.h"
#include "devserver/counts/ShellService.h"
#include "foundation/MainQueue.h"
#include "platform/Bundle.h"
#include "platform/CurlHttpClient.h"
#include "platform/LinuxPushClient.h"
#include "platform/UserDefaults.h"
#include "session/QKLLoginManager.h"
#include "shell/QKLGuideManager.h"
#include "shell/QKLPushManager.h"
#include "shell/QKLSchemeNavigator.h"
#include "shell/screens/MainTabBarController.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/QtMainQueue.h"
#include "ui/TabBarItem.h"
#include "ui/TableView.h"
#include "ui/ScreenRegistry.h"
#include "ui/TextField.h"
#include "ui/UiTestSupport.h"  // from tests/
#include "ui/Window.h"
#include "zavuzuv/ZAVuzuv.h"
#include "LoopbackAccounts.h"

namespace qkl {
namespace {

using devserver::AccountService;
using devserver::MessageServer;

constexpr int64_t kTeacher = 20001;
constexpr int64_t kParent = 20002;
constexpr int64_t kOtherParent = 20011;  // parent_li, an account of its own
constexpr int64_t kVisitor = 20031;

class AppFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qkl_app_flow_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    previousMain_ = MainQueue::setCurrent(main_);
    Bundle::resetMainBundle();

    // The account service shares the configured key, as a run's does; the client must hand it to
    // its library itself.
    AccountService::Options accountOptions;
    accountOptions.appKey = QKLConfigManager::fromMainBundle()->values().appKey_sdk.value_or("");
    accountOptions.accountsFile = accountsFile_;
    if (refreshTokenLifetime_) accountOptions.refreshTokenLifetime = *refreshTokenLifetime_;
    accounts_ = std::make_shared<AccountService>(accountOptions);
    accountPort_ = test::listenWithTestCertificate(*accounts_);
    ASSERT_GT(accountPort_, 0);
    MessageServer::Options serverOptions = test::messageServerOptions(accounts_);
    if (!accountsFile_.empty()) serverOptions.accountsFile = accountsFile_;
    server_ = std::make_unique<MessageServer>(serverOptions);
    server_->addService(shell_.asService());
    ASSERT_GT(server_->listen(), 0);
    ASSERT_GT(push_.listen(), 0);

    sdk_ = test::loopbackAccountLibrary(accountPort_, dir_);

    defaults_ = std::make_shared<UserDefaults>(dir_ / "defaults.json");
    defaults_->setString("1.0.1", QKLGuideManager::kVersionKey);  // the guide was seen
  }

  void TearDown() override {
    delegate_.reset();
    test::settle();
    // The servers stop first: a reply still on its way would have the account library write its
    // records into the folder while it is removed.
    push_.stop();
    if (server_) server_->stop();
    if (accounts_) accounts_->stop();
    if (sdk_) sdk_->waitForIdle();
    sdk_.reset();
    MainQueue::setCurrent(previousMain_);
    std::filesystem::remove_all(dir_);
  }

  // Lets the test's own reference to the account library go, then the client; true when nothing
  // else kept the library.
  bool libraryGoesWithTheClient() {
    std::weak_ptr<ZAVuzuv> library = sdk_;
    sdk_->waitForIdle();
    sdk_.reset();
    delegate_.reset();
    // The client's end may still queue a record write, which holds the library until it is done.
    return QTest::qWaitFor([&] { return library.expired(); }, 20000);
  }

  void launch() {
    AppDelegate::Options options;
    ::qkl::test::useTestFolder(options.environment, dir_, defaults_);
    options.environment.serverAddresses = std::vector<std::string>{"http://127.0.0.1:" + std::to_string(server_->port())};
    options.environment.makeAccountLibrary = [sdk = sdk_] { return sdk; };
    const std::string pushAddress = "http://127.0.0.1:" + std::to_string(push_.port());
    options.environment.makePushClient = [pushAddress] {
      return LinuxPushClient::create(std::make_shared<CurlHttpClient>(), pushAddress);
    };
    options.dataFolder = dir_;
    options.userDefaults = defaults_;
    options.openExternal = [](const std::string&) {};
    options.fullVersion = "1.0.1";
    delegate_ = std::make_unique<AppDelegate>(std::move(options));
    ASSERT_TRUE(delegate_->didFinishLaunching());
    delegate_->window().resize(375, 667);
    test::settle();
  }

  static void type(TextField* field, const QString& text) {
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
  }

  // Signs in on the login screen and waits for the tabs.
  void signInAs(const char* name) {
    auto* login = dynamic_cast<QKLLoginController*>(top());
    ASSERT_TRUE(login) << "the login screen is in front";
    type(login->userName(), name);
    type(login->password(), "demo123");
    ASSERT_TRUE(login->loginButton()->isEnabled());
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs() != nullptr; }, 20000)) << StatusOverlay::text().toStdString();
  }

  // Switches to the account's role `role` on the role list of the profile tab and waits until
  // the tab bar shows `tabCount` tabs.
  void switchTo(int32_t role, size_t tabCount) {
    MainTabBarController* bar = tabs();
    ASSERT_TRUE(bar);
    bar->setSelectedIndex(static_cast<int>(bar->viewControllers().size()) - 1);
    bar->switchRole();
    test::settle();
    auto* profile = dynamic_cast<NavigationController*>(bar->viewControllers().back().get());
    ASSERT_TRUE(profile);
    auto roles = std::dynamic_pointer_cast<QKLRoleSelectedViewController>(profile->topViewController());
    ASSERT_TRUE(roles);
    const auto& list = *delegate_->core().profile().roleList();
    int row = -1;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i]->role() == role) row = static_cast<int>(i);
    }
    ASSERT_GE(row, 0);
    QTest::mouseClick(roles->tableView()->cellForRow({0, row}), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const auto& user = delegate_->core().profile().loginUser();
          return user && user->role() == role && tabs() && tabs()->viewControllers().size() == tabCount;
        },
        20000))
        << StatusOverlay::text().toStdString();
  }

  // The push client id the server last got from `userId`, once it is the device's.
  bool reportedBy(int64_t userId) {
    const auto& push = *delegate_->core().pushManager();
    // The token comes once the window has painted; the report follows it.
    return QTest::qWaitFor([&] { return push.deviceToken() && shell_.clientIdOf(userId).has_value(); }, 20000) &&
           shell_.clientIdOf(userId) == push.pushClient()->deviceTokenString(*push.deviceToken());
  }

  size_t accountCalls(const std::string& op) {
    std::vector<std::string> calls = accounts_->calls();
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), op));
  }
  size_t received(const std::string& part) {
    size_t count = 0;
    for (const auto& [name, id] : server_->received()) count += name.find(part) != std::string::npos;
    return count;
  }
  size_t countSyncs() { return received("SyncCount"); }

  std::string countOf(const char* key) {
    auto list = delegate_->core().pushManager()->fetchUserCountWithKey(std::optional<std::string>(key));
    return list && !list->empty() ? list->front()->value().value_or("") : "";
  }

  ViewController* root() { return delegate_->window().rootViewController().get(); }
  ViewController* top() { return delegate_->window().topViewController(); }
  MainTabBarController* tabs() { return dynamic_cast<MainTabBarController*>(root()); }
  bool dotShown(size_t tab) {
    auto* bar = tabs();
    return bar && bar->viewControllers().size() > tab && bar->viewControllers()[tab]->tabBarItem()->showsRedDot();
  }

  std::filesystem::path dir_;
  std::filesystem::path accountsFile_;  // empty: the shipped demo accounts
  std::optional<std::chrono::seconds> refreshTokenLifetime_;  // none: the service's
  test::ApplicationScope app_;
  std::shared_ptr<QtMainQueue> main_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previousMain_;
  std::shared_ptr<AccountService> accounts_;
  int accountPort_ = 0;
  devserver::ShellService shell_;
  std::unique_ptr<MessageServer> server_;
  devserver::PushService push_{[this](int64_t userId, const nlohmann::json& count) {
    shell_.setCount(userId, count["key"].get<std::string>(), count.value("type", 2), count["value"].get<std::string>());
  }};
  std::shared_ptr<ZAVuzuv> sdk_;
  std::shared_ptr<UserDefaults> defaults_;
  std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(AppFlowTest, TeacherSignsInGetsAPushDotSwitchesToParentAndSignsOut) {
  launch();
  const QKLConfigManager::Values& config = delegate_->core().config().values();
  EXPECT_EQ(sdk_->appId(), config.appId_sdk.value_or("-")) << "the library has the configured id and key";
  EXPECT_EQ(sdk_->appKey(), config.appKey_sdk.value_or("-"));
  auto* login = dynamic_cast<QKLLoginController*>(top());
  ASSERT_TRUE(login) << "a signed-out start shows the login screen";
  type(login->userName(), "teacher_wang");
  type(login->password(), "demo123");
  ASSERT_TRUE(login->loginButton()->isEnabled());
  QTest::mouseClick(login->loginButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tabs() != nullptr; }, 20000)) << StatusOverlay::text().toStdString();
  ClientCore& core = delegate_->core();
  EXPECT_EQ(core.profile().loginUser()->userId(), kTeacher);
  EXPECT_EQ(tabs()->viewControllers().size(), 4u);
  EXPECT_TRUE(tabs()->hasRoleSwitchButton()) << "the teacher has more roles";

  // The device was bound to the teacher on sign-in; a push sets a count and shows the dot of
  // the messages tab; clearing the tab's counts removes it.
  ASSERT_TRUE(push_.waitForDevice(kTeacher, std::chrono::seconds(20)));
  EXPECT_EQ(push_.sendToUser(kTeacher, {{"aps", {{"alert", "作业"}}}}, {{"key", "main.homework"}, {"value", "5"}}), 1u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dotShown(0); }, 20000));
  auto homework = core.pushManager()->fetchUserCountWithKey(std::optional<std::string>("main.homework"));
  ASSERT_TRUE(homework && !homework->empty());
  EXPECT_EQ(homework->front()->value(), std::optional<std::string>("5"));
  core.pushManager()->remoteNoticePluginFeed().sendKey(std::string("main.homework"));
  core.pushManager()->remoteNoticePluginFeed().sendKey(std::string("main.classNotice"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dotShown(0); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell_.counts(kTeacher)["main.homework"]->value() == "0"; }, 20000));

  // The role switch from the profile tab: the parent's session and per-user data under the same
  // four tabs (parent and teacher share them), the role list still offering the switch.
  MainTabBarController* teacherTabs = tabs();
  teacherTabs->setSelectedIndex(3);
  teacherTabs->switchRole();
  test::settle();
  auto* profile = dynamic_cast<NavigationController*>(teacherTabs->viewControllers()[3].get());
  ASSERT_TRUE(profile);
  auto roles = std::dynamic_pointer_cast<QKLRoleSelectedViewController>(profile->topViewController());
  ASSERT_TRUE(roles);
  int parentRow = -1;
  for (size_t row = 0; row < core.profile().roleList()->size(); ++row) {
    if ((*core.profile().roleList())[row]->role() == 0) parentRow = static_cast<int>(row);
  }
  ASSERT_GE(parentRow, 0);
  QTest::mouseClick(roles->tableView()->cellForRow({0, parentRow}), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return profile->topViewController() != roles; }, 20000))
      << StatusOverlay::text().toStdString();
  EXPECT_EQ(core.profile().loginUser()->userId(), kParent);
  EXPECT_EQ(core.profile().loginUser()->role(), 0);
  EXPECT_EQ(core.storage().userDB()->name(), std::to_string(kParent));
  ASSERT_TRUE(tabs());
  EXPECT_EQ(tabs()->viewControllers().size(), 4u);
  EXPECT_TRUE(tabs()->hasRoleSwitchButton());

  // The device now belongs to the parent: its pushes arrive, the teacher's go nowhere.
  ASSERT_TRUE(push_.waitForDevice(kParent, std::chrono::seconds(20)));
  EXPECT_TRUE(reportedBy(kParent));
  EXPECT_EQ(push_.sendToUser(kTeacher, {{"aps", {{"alert", "x"}}}}), 0u);

  // Signing out returns to the login screen and lets the device go; the next user to sign in,
  // of another account, gets it.
  core.login().cleanUser(false);
  core.login().rebuildInterface();
  test::settle();
  EXPECT_FALSE(core.login().hasLogin());
  EXPECT_TRUE(dynamic_cast<QKLLoginController*>(top()));
  signInAs("parent_li");
  EXPECT_EQ(core.profile().loginUser()->userId(), kOtherParent);
  ASSERT_TRUE(push_.waitForDevice(kOtherParent, std::chrono::seconds(20)));
  EXPECT_TRUE(reportedBy(kOtherParent));
  EXPECT_EQ(push_.sendToUser(kParent, {{"aps", {{"alert", "x"}}}}), 0u);
  EXPECT_EQ(push_.sendToUser(kOtherParent, {{"aps", {{"alert", "课程"}}}}, {{"key", "lesson.new"}, {"value", "1"}}), 1u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return countOf("lesson.new") == "1"; }, 20000)) << "the new user's push synced";
}

// The teacher's account with a visitor role besides (the demo data keeps the visitor apart).
class AppFlowVisitorTest : public AppFlowTest {
 protected:
  void SetUp() override {
    std::ifstream in(AccountService::defaultAccountsFile());
    nlohmann::json data = nlohmann::json::parse(in);
    nlohmann::json accounts = nlohmann::json::array();
    for (nlohmann::json account : data["accounts"]) {
      if (account["accountName"] == "visitor_zhao") continue;
      if (account["accountName"] == "teacher_wang") account["roles"].push_back({{"userId", kVisitor}, {"role", 7}});
      accounts.push_back(account);
    }
    data["accounts"] = accounts;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qkl_app_flow_accounts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    accountsFile_ = folder / "accounts.json";
    std::ofstream(accountsFile_) << data.dump();
    AppFlowTest::SetUp();
  }
  void TearDown() override {
    AppFlowTest::TearDown();
    std::filesystem::remove_all(accountsFile_.parent_path());
  }
};

TEST_F(AppFlowVisitorTest, ASwitchToAndFromTheVisitorGivesThatRolesTabsAndItsPushes) {
  launch();
  signInAs("teacher_wang");
  ClientCore& core = delegate_->core();
  ASSERT_EQ(core.profile().loginUser()->userId(), kTeacher);
  ASSERT_TRUE(push_.waitForDevice(kTeacher, std::chrono::seconds(20)));

  // To the visitor: news, course and profile, the profile still selected, no role-switch button;
  // the device and its report follow the visitor.
  switchTo(7, 3);
  MainTabBarController* bar = tabs();
  EXPECT_EQ(bar->selectedIndex(), 2) << "the profile tab stays selected";
  const auto& profile = core.profile();
  const std::vector<std::optional<std::string>> visitorTitles = {profile.tabBar1(), profile.tabBar3(), profile.tabBar4()};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bar->viewControllers()[i]->tabBarItem()->title(), visitorTitles[i].value_or("")) << i;
  }
  EXPECT_FALSE(bar->hasRoleSwitchButton());
  ASSERT_TRUE(push_.waitForDevice(kVisitor, std::chrono::seconds(20)));
  EXPECT_TRUE(reportedBy(kVisitor));
  EXPECT_EQ(push_.sendToUser(kTeacher, {{"aps", {{"alert", "x"}}}}), 0u) << "the teacher's pushes no longer come here";
  EXPECT_EQ(push_.sendToUser(kVisitor, {{"aps", {{"alert", "课程"}}}}, {{"key", "lesson.new"}, {"value", "2"}}), 1u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return countOf("lesson.new") == "2"; }, 20000)) << "the visitor's push synced";
  ASSERT_TRUE(QTest::qWaitFor([&] { return dotShown(1); }, 20000)) << "the visitor's course tab is the second";
  EXPECT_FALSE(dotShown(0)) << "the visitor's main counts have no tab";

  // And back: the four tabs with the button, the profile selected, the device the teacher's;
  // the dots follow the teacher's tabs (main and course counts; nothing for the class circle).
  switchTo(1, 4);
  bar = tabs();
  EXPECT_EQ(bar->selectedIndex(), 3);
  EXPECT_TRUE(bar->hasRoleSwitchButton());
  ASSERT_TRUE(push_.waitForDevice(kTeacher, std::chrono::seconds(20)));
  EXPECT_EQ(push_.sendToUser(kVisitor, {{"aps", {{"alert", "x"}}}}), 0u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dotShown(0) && dotShown(2); }, 20000));
  EXPECT_FALSE(dotShown(1));
  EXPECT_FALSE(dotShown(3));
}

// A refresh token that expires within a week.
class AppFlowShortTokenTest : public AppFlowTest {
 protected:
  void SetUp() override {
    refreshTokenLifetime_ = std::chrono::hours(24 * 6);
    AppFlowTest::SetUp();
  }
};

// A sign-in checks the configuration; the window minimised and restored runs the foreground work
// (the count sync among it) and, on becoming active again, the account library's ping with the
// renewal of a token near its expiry.
TEST_F(AppFlowShortTokenTest, SignedInThenMinimisedAndRestoredTheClientChecksSyncsPingsAndRenewsItsToken) {
  launch();
  DesktopLifeCycle* cycle = delegate_->lifeCycle();
  ASSERT_TRUE(cycle);
  cycle->setFocused(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return accountCalls("ping") >= 1; }, 20000)) << "the launch's activation pings";
  EXPECT_EQ(received("CheckConfigUpdate"), 0u) << "signed out, nothing to check";
  signInAs("teacher_wang");
  EXPECT_TRUE(QTest::qWaitFor([&] { return received("CheckConfigUpdate") >= 1; }, 20000))
      << "a fresh sign-in checks the configuration";
  ASSERT_TRUE(sdk_->currentAccountId() != 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sdk_->ip().has_value(); }, 20000));
  const size_t pings = accountCalls("ping");
  const size_t syncs = countSyncs();
  EXPECT_EQ(accountCalls("refreshToken"), 0u);

  delegate_->window().showMinimized();
  test::settle();
  EXPECT_EQ(cycle->state(), DesktopLifeCycle::State::kBackground);
  delegate_->window().showNormal();
  cycle->setFocused(true);
  test::settle();
  EXPECT_EQ(cycle->state(), DesktopLifeCycle::State::kActive);
  EXPECT_TRUE(QTest::qWaitFor([&] { return countSyncs() > syncs; }, 20000)) << "the foreground syncs the counts";
  EXPECT_TRUE(QTest::qWaitFor([&] { return accountCalls("ping") > pings; }, 20000)) << "becoming active pings";
  EXPECT_TRUE(QTest::qWaitFor([&] { return accountCalls("refreshToken") == 1; }, 20000))
      << "a token that expires within a week is renewed";
}

// A sign-in the account service cannot take ends in a text on the screen, never in silence: here
// the client does not trust the service's certificate.
TEST_F(AppFlowTest, ASignInWhoseServiceCertificateIsRefusedSaysSo) {
  ZAVuzuv::Config config;
  config.accountBaseUrl = "https://127.0.0.1:" + std::to_string(accountPort_) + "/Login/";
  config.recordsFile = dir_ / "untrusting_records.dat";
  config.timeout = std::chrono::seconds(10);
  ZAVuzuv::Environment environment;
  environment.keychain = std::make_shared<QNKeychain>(std::make_shared<MemoryKeychain>());
  environment.loadTimeSpan = [] { return std::optional<double>(); };
  environment.storeTimeSpan = [](double) {};
  sdk_ = ZAVuzuv::create(config, environment);  // the system's authorities only
  launch();
  auto* login = dynamic_cast<QKLLoginController*>(top());
  ASSERT_TRUE(login);
  type(login->userName(), "teacher_wang");
  type(login->password(), "demo123");
  QTest::mouseClick(login->loginButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([] { return StatusOverlay::state() == StatusOverlay::State::kError; }, 20000))
      << "no error shown";
  EXPECT_FALSE(StatusOverlay::text().isEmpty());
  EXPECT_FALSE(delegate_->core().login().hasLogin());
}

TEST_F(AppFlowTest, ALoginScreenThatOutlivesTheClientLetsTheAccountLibraryGo) {
  launch();
  std::shared_ptr<ViewController> screen = delegate_->window().rootViewController();
  ASSERT_TRUE(dynamic_cast<QKLLoginController*>(top()));
  EXPECT_TRUE(libraryGoesWithTheClient());
}

TEST_F(AppFlowTest, AccountScreensThatOutliveTheClientLetTheAccountLibraryGo) {
  launch();
  std::vector<std::shared_ptr<ViewController>> screens;
  for (const char* name : {"QKLPersonRegisterViewController", "SetPwdViewController", "UpdatePwdViewController",
                           "VerCodeViewController"}) {
    screens.push_back(ScreenRegistry::shared().instantiate(name));  // each is handed the running library
    ASSERT_TRUE(screens.back()) << name;
    screens.back()->view();
  }
  EXPECT_TRUE(libraryGoesWithTheClient());
}

TEST_F(AppFlowTest, TheForgottenPasswordLinkOpensItsScreenWithTheAccount) {
  struct Case {
    const char* link;
    const char* accountName;
    const char* phoneField;
  };
  const Case cases[] = {
      {"qkl://forgetpassword?accountName=teacher_wang", "teacher_wang", ""},
      {"qkl://forgetpassword?accountName=13800138000", "13800138000", "13800138000"},
  };
  launch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    delegate_->navigator().openURL(c.link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<VerCodeViewController*>(top()) != nullptr; }, 20000));
    auto* screen = dynamic_cast<VerCodeViewController*>(top());
    EXPECT_EQ(screen->accountName(), c.accountName);
    EXPECT_EQ(screen->phoneNumber()->textString(), c.phoneField);
    delegate_->showMainUI();
    test::settle();
  }
}

// A start over a stored session checks the configuration once: the session's load does it, and
// the start's own step leaves it to that.
TEST_F(AppFlowTest, ASignedInStartChecksTheConfigurationOnce) {
  launch();
  signInAs("teacher_wang");
  ASSERT_TRUE(QTest::qWaitFor([&] { return received("CheckConfigUpdate") >= 1; }, 20000));
  // The tabs' first fetches end before the client does (a banner reply that comes after it
  // would find its stores gone).
  QTest::qWait(2000);
  test::settle();
  delegate_.reset();
  test::settle();
  const size_t checks = received("CheckConfigUpdate");
  const size_t syncs = countSyncs();

  launch();
  ASSERT_TRUE(delegate_->core().login().hasLogin()) << "the stored session resumed";
  // The start's own step syncs the counts; a check it sent would go out with that.
  ASSERT_TRUE(QTest::qWaitFor([&] { return countSyncs() > syncs && received("CheckConfigUpdate") > checks; }, 20000));
  QTest::qWait(500);
  EXPECT_EQ(received("CheckConfigUpdate"), checks + 1);
}

// A notification's link opens its page only when the person comes to the client from it: the
// client inactive, as the desktop life cycle has it. In front, or minimised, it stays put.
TEST_F(AppFlowTest, ANotificationsLinkOpensItsPageOnlyWhenTheClientIsInactive) {
  launch();
  signInAs("teacher_wang");
  DesktopLifeCycle* cycle = delegate_->lifeCycle();
  ASSERT_TRUE(cycle);
  struct Case {
    const char* state;
    std::function<void()> enter;
    DesktopLifeCycle::State expected;
    bool opens;
  };
  const Case cases[] = {
      {"in front", [&] { cycle->setFocused(true); }, DesktopLifeCycle::State::kActive, false},
      {"minimised",
       [&] {
         delegate_->window().showMinimized();
         test::settle();
       },
       DesktopLifeCycle::State::kBackground, false},
      {"behind another window",
       [&] {
         delegate_->window().showNormal();
         test::settle();
         cycle->setFocused(false);
       },
       DesktopLifeCycle::State::kInactive, true},
  };
  const nlohmann::json payload = {{"aps", {{"alert", "找回密码"}}}, {"jumpUrl", "qkl://forgetpassword"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ViewController* before = top();
    c.enter();
    // The client decides when the notification arrives: in the state entered, whatever the
    // desktop does with the focus afterwards.
    ASSERT_EQ(cycle->state(), c.expected);
    delegate_->core().pushManager()->didReceiveRemoteNotification(payload);
    if (c.opens) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<VerCodeViewController*>(top()) != nullptr; }, 20000));
    } else {
      QTest::qWait(1500);  // the page would open a second after the notification
      EXPECT_EQ(top(), before);
    }
  }
}

}  // namespace
}  // namespace qkl
