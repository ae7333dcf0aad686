// A person signs in on the login screen against the development server: the demo teacher signs
// in, sees the roles, switches to the parent role, signs out and signs in again from the history;
// wrong passwords show the service's message until the service asks for a picture code, which
// the dialog then passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <functional>

#include "AccountService.h"
#include "CoreAccountServices.h"
#include "LoopbackAccounts.h"
#include "MessageServer.h"
#include "account/screens/LoginScreens.h"
#include "account/screens/QKLLoginController.h"
#include "account/screens/QKLRoleSelectedTableViewCell.h"
#include "account/screens/QKLRoleSelectedViewController.h"
#include "account/screens/VerCodeController.h"
#include "common/screens/StatusOverlay.h"
#include "core/ClientCore.h"
#include "core/CoreTesting.h"
#include "foundation/MainQueue.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "session/QKLLoginManager.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLUserProfileManager.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/QtMainQueue.h"
#include "ui/ScreenRegistry.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl {
namespace {

using devserver::AccountService;
using devserver::MessageServer;

// Given both to the account service and to the client library in SetUp, so that the two sides
// agree on the key.
constexpr const char* kLoginAppKey = "login-flow-app-key-0123456789";

// Runs the event loop until `done` holds or 20 s pass.
bool loopUntil(const std::function<bool()>& done) {
  // A steady clock is used so that a change of the system time cannot shorten or lengthen the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The condition is tested before the deadline, so one that already holds returns at once without
  // running the event loop.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // qWait processes Qt events while it waits. A plain sleep would block this thread, and the
    // work posted to the main queue that `done` is waiting for would never run.
    QTest::qWait(10);
  }
  return true;
}

// Runs the whole sign-in path in one process: the screens use a ClientCore, whose account library
// talks to an account service on a loopback port, with a message server beside it. Unlike a test
// on a virtual clock, this one uses a real Qt main queue, so tests wait for results with
// loopUntil. A count of interface rebuilds tells them when a sign-in has gone through.
class LoginFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::application();
    // The process id and the test's name make the folder unique, so tests running side by side do
    // not share stored accounts. Anything left under the same name is removed before use.
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("qkl_login_flow_") + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Installed before the services and the core are built, so that anything which asks for the
    // current main queue during the set-up gets this one.
    previous_ = MainQueue::setCurrent(main_);
    Bundle::resetMainBundle();

    AccountService::Options accountOptions;
    accountOptions.appKey = kLoginAppKey;
    accounts_ = std::make_shared<AccountService>(accountOptions);
    const int accountPort = test::listenWithTestCertificate(*accounts_);
    ASSERT_GT(accountPort, 0);
    // The message server is given the same account service object, so it works with the accounts
    // that the client signs in to.
    MessageServer::Options serverOptions = test::messageServerOptions(accounts_);
    server_ = std::make_shared<MessageServer>(serverOptions);
    ASSERT_GT(server_->listen(), 0);

    sdk_ = test::loopbackAccountLibrary(accountPort, dir_, "app-flow", kLoginAppKey);

    defaults_ = std::make_shared<UserDefaults>(dir_ / "defaults.json");
    ClientCore::Environment environment;
    ::qkl::test::useTestFolder(environment, dir_, defaults_);
    environment.serverAddresses = std::vector<std::string>{"http://127.0.0.1:" + std::to_string(server_->port())};
    // The factory returns the library made above instead of a new one. The fixture thus holds the
    // very object the core uses, and TearDown can wait for it to become idle.
    environment.makeAccountLibrary = [sdk = sdk_] { return sdk; };
    core_ = std::make_unique<ClientCore>(std::move(environment));
    // Counts the requests to rebuild the interface. The callback captures the fixture, so the
    // subscription is disposed first in TearDown.
    rebuilt_ = core_->login().exchangeUI().signal().subscribeNext([this](const bool&) { ++rebuilds_; });

    // The services handed to the screens come from this test's core. Registering again in each
    // SetUp keeps the shared registry from making screens that still use an earlier core.
    registerLoginScreens(ScreenRegistry::shared(), test::coreAccountServices(*core_));
    window_ = std::make_unique<Window>();
    window_->resize(375, 667);
    window_->show();
  }

  // The order runs from users to what they use. The subscription and the window with its screens
  // go first, then the library finishes its work before the core and the library are released. The
  // servers stop once their clients are gone, and the folder is deleted last, when nothing should
  // still be writing to it.
  void TearDown() override {
    rebuilt_.dispose();
    window_.reset();
    test::settle();
    sdk_->waitForIdle();
    core_.reset();
    sdk_.reset();
    server_->stop();
    accounts_->stop();
    MainQueue::setCurrent(previous_);
    std::filesystem::remove_all(dir_);
  }

  // The login screen as the shell shows it when nobody is signed in.
  std::shared_ptr<QKLLoginController> showLogin() {
    navigation_ = ScreenRegistry::shared().instantiateWithNavigationBar("QKLLoginController");
    window_->setRootViewController(navigation_);
    test::settle();
    return std::dynamic_pointer_cast<QKLLoginController>(navigation_->topViewController());
  }

  static void type(TextField* field, const QString& text) {
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
  }

  // Taps the login button and waits until the overlay leaves its busy state.
  static void tapLogin(QKLLoginController& screen) {
    ASSERT_TRUE(screen.loginButton()->isEnabled());
    QTest::mouseClick(screen.loginButton(), Qt::LeftButton);
    // The click makes the overlay busy, and leaving that state means an answer has arrived, good
    // or bad. The callers tell the two apart: by the overlay's error text, by the rebuild count or
    // by a presented dialog.
    ASSERT_TRUE(loopUntil([] { return StatusOverlay::state() != StatusOverlay::State::kBusy; }));
  }

  // Signing out takes two steps: the user is cleared first and the rebuild is requested
  // afterwards, so the interface is built again for the signed-out state.
  void signOut() {
    core_->login().cleanUser(false);
    core_->login().rebuildInterface();
  }

  std::filesystem::path dir_;
  std::shared_ptr<QtMainQueue> main_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::shared_ptr<AccountService> accounts_;
  std::shared_ptr<MessageServer> server_;
  std::shared_ptr<ZAVuzuv> sdk_;
  std::shared_ptr<UserDefaults> defaults_;
  std::unique_ptr<ClientCore> core_;
  Disposable rebuilt_;
  int rebuilds_ = 0;
  std::unique_ptr<Window> window_;
  std::shared_ptr<NavigationController> navigation_;
};

TEST_F(LoginFlowTest, TeacherSignsInSwitchesToParentSignsOutAndBackFromHistory) {
  auto login = showLogin();
  ASSERT_TRUE(login);
  type(login->userName(), "teacher_wang");
  type(login->password(), "demo1");
  EXPECT_FALSE(login->loginButton()->isEnabled()) << "five password characters";
  // These keys are added without clearing the field. The hyphen and the exclamation mark are
  // dropped and only the 2 arrives, which makes demo12: six characters, enough for the button.
  QTest::keyClicks(login->password(), "-!2");
  EXPECT_EQ(login->password()->text(), "demo12") << "only ASCII letters and digits reach a password";
  EXPECT_TRUE(login->loginButton()->isEnabled());
  type(login->password(), "demo123");
  tapLogin(*login);
  ASSERT_TRUE(loopUntil([&] { return rebuilds_ == 1; })) << StatusOverlay::text().toStdString();
  EXPECT_TRUE(core_->login().hasLogin());
  ASSERT_TRUE(core_->profile().roleList());
  EXPECT_EQ(core_->profile().roleList()->size(), 3u);
  EXPECT_EQ(core_->profile().loginUser()->userId(), 20001);

  auto roles = ScreenRegistry::shared().instantiate<QKLRoleSelectedViewController>("QKLRoleSelectedViewController");
  ASSERT_TRUE(roles);
  navigation_->pushViewController(roles, false);
  test::settle();
  ASSERT_EQ(roles->tableView()->numberOfRows(0), 3);
  auto* teacherRow = static_cast<QKLRoleSelectedTableViewCell*>(roles->tableView()->cellForRow({0, 0}));
  ASSERT_TRUE(teacherRow);
  EXPECT_TRUE(teacherRow->isChecked());
  // The parent role is found by its role value 0 and not by an assumed position, so the test does
  // not depend on the order in which the service lists the roles.
  int parentRow = -1;
  for (int row = 0; row < 3; ++row) {
    if ((*core_->profile().roleList())[static_cast<size_t>(row)]->role() == 0) parentRow = row;
  }
  ASSERT_GE(parentRow, 0);
  auto* parentCell = roles->tableView()->cellForRow({0, parentRow});
  ASSERT_TRUE(parentCell);
  QTest::mouseClick(parentCell, Qt::LeftButton);
  // The role screen leaves the navigation stack when the switch has succeeded, which makes it the
  // sign to wait for. On a timeout the overlay's text explains the failure.
  ASSERT_TRUE(loopUntil([&] { return navigation_->topViewController() != roles; }))
      << StatusOverlay::text().toStdString();
  // A switch must reach every place that knows the user: the profile, the login cookie and the
  // open user database, which is named after the user id.
  EXPECT_EQ(core_->profile().loginUser()->userId(), 20002);
  EXPECT_EQ(core_->login().cookie()->userId(), 20002);
  ASSERT_TRUE(core_->storage().userDB());
  EXPECT_EQ(core_->storage().userDB()->name(), "20002");

  signOut();
  EXPECT_FALSE(core_->login().hasLogin());
  login = showLogin();
  EXPECT_EQ(login->userName()->text(), "teacher_wang") << "the history's account";
  type(login->password(), "demo123");
  tapLogin(*login);
  // The count runs on through the whole test: it stood at 1 after the first sign-in, and signOut
  // asked for a rebuild as well.
  ASSERT_TRUE(loopUntil([&] { return rebuilds_ == 3; })) << StatusOverlay::text().toStdString();
  EXPECT_TRUE(core_->login().hasLogin());
  // Signing in twice with the same account must leave one history entry, not two.
  EXPECT_EQ(core_->login().loginHistorys().size(), 1u);
}

TEST_F(LoginFlowTest, WrongPasswordsShowTheServiceMessageThenThePictureCodePasses) {
  auto login = showLogin();
  type(login->userName(), "teacher_wang");
  // Each of the three wrong attempts has to come back with the service's own message and without a
  // dialog.
  for (int attempt = 0; attempt < 3; ++attempt) {
    type(login->password(), "wrong123");
    tapLogin(*login);
    EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kError);
    EXPECT_EQ(StatusOverlay::text(), "帐号或密码错误");
  }
  EXPECT_FALSE(core_->login().hasLogin());

  // The password is right this time, but after three failures the service wants a picture code
  // first, so a dialog appears instead of a sign-in.
  type(login->password(), "demo123");
  tapLogin(*login);
  ASSERT_TRUE(loopUntil([&] { return login->presentedViewController() != nullptr; }));
  auto* presented = dynamic_cast<NavigationController*>(login->presentedViewController());
  ASSERT_TRUE(presented);
  auto dialog = std::dynamic_pointer_cast<VerCodeController>(presented->topViewController());
  ASSERT_TRUE(dialog);
  // The session arrives with the picture. Until it is filled in there is nothing the code could
  // belong to.
  ASSERT_TRUE(loopUntil([&] { return !dialog->session().empty(); }));
  // A tap on the picture fetches another; the code of the newest picture is the one that counts.
  const std::string first = dialog->session();
  QTest::mouseClick(dialog->codeImage(), Qt::LeftButton);
  // A changed session shows that the new picture has arrived. Reading the code any earlier would
  // give the one for the old picture.
  ASSERT_TRUE(loopUntil([&] { return dialog->session() != first; }));
  // The test cannot read the picture, so it asks the service for the code that belongs to the
  // dialog's current session.
  auto code = accounts_->pictureCodeForSession(dialog->session());
  ASSERT_TRUE(code);
  // Three characters are too few to confirm. The full code, typed next, enables the button.
  type(dialog->code(), QString::fromStdString(code->substr(0, 3)));
  EXPECT_FALSE(dialog->confirmButton()->isEnabled());
  type(dialog->code(), QString::fromStdString(*code));
  ASSERT_TRUE(dialog->confirmButton()->isEnabled());
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  // Confirming repeats the sign-in with the code, so success shows as the first rebuild, and the
  // dialog must be gone by then.
  ASSERT_TRUE(loopUntil([&] { return rebuilds_ == 1; })) << StatusOverlay::text().toStdString();
  EXPECT_TRUE(core_->login().hasLogin());
  EXPECT_EQ(login->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace qkl
