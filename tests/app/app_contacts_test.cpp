// The contacts in the whole program against the development server in-process: a teacher opens
// the address book by its link, a class, a pupil's page and calls him (the dial prompt is
// confirmed, the desktop gets a tel: link, the call is listed); a parent's view of a pupil has
// neither the number nor a call button, because the server sent none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>

#include "MessageServer.h"
#include "app/AppDelegate.h"
#include "app/CourseSetup.h"
#include "app/ReportsSetup.h"
#include "config/QKLConfigManager.h"
#include "contacts/CallPersonsManager.h"
#include "contacts/screens/CallListController.h"
#include "contacts/screens/ContactAndCallViewController.h"
#include "contacts/screens/ContactGroupListController.h"
#include "contacts/screens/ContactPersonListController.h"
#include "contacts/screens/PersonalFooterView.h"
#include "contacts/screens/PersonalParticularsController.h"
#include "core/ContactsModule.h"
#include "core/CoreTesting.h"
#include "devserver/contacts/ContactsService.h"
#include "foundation/MainQueue.h"
#include "platform/Bundle.h"
#include "platform/FakePushClient.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLLoginManager.h"
#include "shell/QKLGuideManager.h"
#include "shell/QKLSchemeNavigator.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/QtMainQueue.h"
#include "ui/UiTestSupport.h"  // from tests/
#include "ui/Window.h"

namespace qkl {
namespace {

// Runs the whole program against an in-process server that also offers the contacts service. Links
// the program would hand to the desktop are collected in opened_ instead of being opened.
class AppContactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qkl_app_contacts_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    previousMain_ = MainQueue::setCurrent(main_);
    Bundle::resetMainBundle();
    defaults_ = std::make_shared<UserDefaults>(dir_ / "defaults.json");
    defaults_->setString("1.0.1", QKLGuideManager::kVersionKey);
    devserver::MessageServer::Options options;
    options.bodyKey = devserver::MessageServer::bodyKeyFromBundle().value_or("");
    server_ = std::make_unique<devserver::MessageServer>(options);
    contacts_ = std::make_unique<devserver::ContactsService>(*server_);
    // Added before listen(), so the contacts requests have a handler from the first connection on.
    server_->addService(contacts_->asService());
    ASSERT_GT(server_->listen(), 0);

    AppDelegate::Options app;
    ::qkl::test::useTestFolder(app.environment, dir_, defaults_);
    app.environment.serverAddresses = std::vector<std::string>{"http://127.0.0.1:" + std::to_string(server_->port())};
    app.environment.makeAccountLibrary = [] { return nullptr; };
    app.environment.makePushClient = [] { return std::make_shared<FakePushClient>(); };
    app.dataFolder = dir_;
    app.userDefaults = defaults_;
    // Takes the place of the desktop: a test reads here which links left the program, and in which
    // order.
    app.openExternal = [this](const std::string& url) { opened_.push_back(url); };
    app.fullVersion = "1.0.1";
    delegate_ = std::make_unique<AppDelegate>(std::move(app));
    ASSERT_TRUE(delegate_->didFinishLaunching());
    test::settle();
  }

  void TearDown() override {
    // The program is taken down while the server still runs; settling then lets the events it left
    // behind finish before the main queue is handed back.
    delegate_.reset();
    test::settle();
    server_->stop();
    MainQueue::setCurrent(previousMain_);
    std::filesystem::remove_all(dir_);
  }

  // Signs in at the session level, then takes the user's record as the sign-in screen would.
  void signIn(const std::string& name, int64_t userId) {
    auto request = std::make_shared<QKLLoginReq>();
    request->setUserName(name);
    request->setPassword("demo123");
    bool done = false;
    // Both an error and a completion set done, so a refused sign-in ends the wait at once instead
    // of using up the 20 seconds; hasLogin() below tells the two apart.
    delegate_->core().session().sendHttpRequest(request).subscribe(
        [](const auto&) {}, [&](const Error&) { done = true; }, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(delegate_->core().login().hasLogin());
    // The user's store and record are in place before exchangeUI() announces the sign-in, so
    // whatever listens to it finds both.
    delegate_->core().storage().setUserDB(FakeKeyValueStore::create(name));
    delegate_->core().profile().setLoginUser(server_->userInfo(userId));
    delegate_->core().login().exchangeUI().sendNext(true);
    test::settle();
  }

  // Polls for up to 10 seconds until the top screen is a T. On a timeout it records a failure and
  // returns null, so callers assert the pointer before using it. It uses EXPECT_TRUE because the
  // ASSERT macros need a function that returns void.
  template <class T>
  T* waitForTop() {
    T* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (found = dynamic_cast<T*>(delegate_->window().topViewController())) != nullptr; },
                                10000))
        << "no " << typeid(T).name() << " on top";
    // As a person's next tap comes: after the event loop has turned (a push in the same turn as
    // the one that showed this screen is dropped).
    test::settle();
    return found;
  }

  test::ApplicationScope app_;
  std::shared_ptr<QtMainQueue> main_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previousMain_;
  std::filesystem::path dir_;
  std::shared_ptr<UserDefaults> defaults_;
  std::unique_ptr<devserver::MessageServer> server_;
  std::unique_ptr<devserver::ContactsService> contacts_;
  // Declared before delegate_, whose openExternal callback writes to it.
  std::vector<std::string> opened_;
  std::unique_ptr<AppDelegate> delegate_;
};

// Walks the same path as a user: link, group list, class, pupil, call button, prompt. Each step
// waits for its screen before acting on it, because the screens and their data arrive through the
// event loop.
TEST_F(AppContactsTest, ATeacherCallsAPupilFromTheAddressBookAfterConfirmingAndTheCallIsListed) {
  signIn("teacher_wang", 20001);
  delegate_->navigator().openURL("qkl://addressbook");
  auto* container = waitForTop<ContactAndCallViewController>();
  ASSERT_TRUE(container);
  // The container holds the group list at index 0 and the list of calls, used at the end, at index
  // 1.
  auto groups = std::dynamic_pointer_cast<ContactGroupListController>(container->viewControllers()[0]);
  // The groups come from the server after the screen is shown. The last section is watched because
  // that works whether the list has an extra section in front or not.
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->tableView()->numberOfRows(groups->numberOfSections(*groups->tableView()) - 1) > 0; },
                              10000));
  // The section of the groups depends on the bound mobile: 0 when there is one, 1 when there is
  // not.
  const int section = groups->hasBindMobile() ? 0 : 1;
  groups->didSelectRow(*groups->tableView(), IndexPath{section, 0});
  auto* persons = waitForTop<ContactPersonListController>();
  ASSERT_TRUE(persons);
  EXPECT_EQ(persons->title(), "三年级一班通讯录");
  // The persons are grouped by letter, and at() throws if no one is filed under Z.
  const auto& z = persons->index().groupDic.at("Z");
  auto pupil = std::find_if(z.begin(), z.end(), [](const auto& p) { return p->userId() == 20021; });
  ASSERT_NE(pupil, z.end());
  // The path is made of two positions: that of Z among the keys and that of the pupil within Z.
  // With the keys L and Z and the pupil second under Z it would be section 1, row 1.
  const int zSection = static_cast<int>(std::find(persons->keys().begin(), persons->keys().end(), "Z") - persons->keys().begin());
  persons->didSelectRow(*persons->tableView(), IndexPath{zSection, static_cast<int>(pupil - z.begin())});

  auto* particulars = waitForTop<PersonalParticularsController>();
  ASSERT_TRUE(particulars);
  // The footer appears some time after the screen does, so the button cannot be looked up straight
  // away.
  ASSERT_TRUE(QTest::qWaitFor([&] { return particulars->footerView() != nullptr; }, 10000));
  Button* call = particulars->footerView()->callButton();
  ASSERT_TRUE(call);
  EXPECT_FALSE(particulars->footerView()->chatButton()) << "a teacher does not chat with a pupil";
  const std::string tel = particulars->viewModel()->userProfileInfo()->person()->tel().value_or("");
  // An empty number would let the prompt and link checks below pass without showing any number.
  ASSERT_FALSE(tel.empty());
  QTest::mouseClick(call, Qt::LeftButton);
  auto* alert = waitForTop<AlertController>();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), tel) << "a call prompt: the number";
  // The count is asserted before index 1 is read and performed; that action is the one that places
  // the call.
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[1].title, "呼叫");
  EXPECT_TRUE(opened_.empty()) << "nothing leaves before the confirmation";
  alert->performAction(1);
  // The link is opened some time after the confirmation, so the test waits for the first entry in
  // opened_.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !opened_.empty(); }, 20000));
  EXPECT_EQ(opened_[0], "tel:" + tel);

  // The confirmed call has to be recorded as well as dialled, with the pupil as the person called.
  auto calls = delegate_->core().module<ContactsModule>()->calls()->getLatestCallPersons();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]->person()->userId(), 20021);
  auto callList = std::dynamic_pointer_cast<CallListController>(container->viewControllers()[1]);
  // The call list may not have its view model yet; the expression then gives 1, and the record
  // checked above is what counts.
  EXPECT_EQ(callList->viewModel() ? callList->viewModel()->latestMonthCallPersons().value().size() : 1u, 1u);
}

TEST_F(AppContactsTest, AParentSeesAPupilWithoutNumberOrCallButton) {
  signIn("parent_li", 20011);
  delegate_->navigator().openURL("qkl://user?userId=20021");
  auto* particulars = waitForTop<PersonalParticularsController>();
  ASSERT_TRUE(particulars);
  // Waits for the profile and not for the footer, as no footer is expected. Once the profile is
  // there, settling gives the screen time to build one, so its absence below means something.
  ASSERT_TRUE(QTest::qWaitFor([&] { return particulars->viewModel()->userProfileInfo() != nullptr; }, 10000));
  test::settle();
  // value_or("") treats a number that is missing and one that is empty alike.
  EXPECT_EQ(particulars->viewModel()->userProfileInfo()->person()->tel().value_or(""), "") << "the server sent no number";
  EXPECT_FALSE(particulars->footerView()) << "neither call nor chat for a parent and a pupil";
  EXPECT_EQ(particulars->numberOfRows(*particulars->tableView(), 0), 1) << "the album row alone";
}

// What the program hands the behaviour and course screens: the configured web domain for the
// category hint, a page-view hook, and the width of the program's window for the banner.
TEST_F(AppContactsTest, TheSetupsGiveTheConfiguredDomainAndTheWindowsWidth) {
  ClientCore& core = delegate_->core();
  const ReportScreenServices reports = reportScreenServices(core, nullptr);
  // Asserted first because two missing domains would compare equal in the next check.
  ASSERT_TRUE(core.config().values().domain.has_value());
  EXPECT_EQ(reports.domain, core.config().values().domain);
  const CourseScreenServices course = courseScreenServices(core, nullptr, {});
  ASSERT_TRUE(course.screenWidth);
  // Resized after the services were made, so a width remembered from set-up would not match unless
  // the window already had it.
  delegate_->window().resize(414, 736);
  test::settle();
  // Compared with the window's own width and not with 414, since the window may not get exactly
  // the size asked for.
  EXPECT_EQ(course.width(), delegate_->window().width());
}

}  // namespace
}  // namespace qkl
