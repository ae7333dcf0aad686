// The messages tab as the program wires it: a behaviour record saved anywhere reaches it, the
// administrator's avatar comes from the configuration, and the school-portal banners it shows are
// kept for the staff settings, whose picture changes it follows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "MessageServer.h"
#include "app/AppDelegate.h"
#include "app/ChatSetup.h"
#include "chat/screens/ChatScreenServices.h"
#include "core/CoreTesting.h"
#include "core/ReportsModule.h"
#include "foundation/Disposable.h"
#include "foundation/MainQueue.h"
#include "platform/Bundle.h"
#include "platform/FakePushClient.h"
#include "platform/UserDefaults.h"
#include "protocol/news/NewsTypes.h"
#include "reports/QKLBehaveRecordManager.h"
#include "shell/QKLGuideManager.h"
#include "shell/QKLPortalBannerManager.h"
#include "shell/screens/QKLAutoScrollBanner.h"
#include "ui/QtMainQueue.h"
#include "ui/UiTestSupport.h"  // from tests/

namespace qkl {
namespace {

// Starts the whole program against a message server in the same process. Each test gets its own
// folder and defaults file, and the main queue is replaced for the length of the test.
class AppChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run side by side apart; the removal below
    // clears what an earlier run with the same name left.
    dir_ = std::filesystem::temp_directory_path() / ("qkl_app_chat_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Installed before the delegate is built, so that work it posts to the main queue lands on
    // this one; the previous queue is kept for TearDown().
    previousMain_ = MainQueue::setCurrent(main_);
    Bundle::resetMainBundle();
    defaults_ = std::make_shared<UserDefaults>(dir_ / "defaults.json");
    // The same version as app.fullVersion below, so the guide manager's key already holds the
    // running version.
    defaults_->setString("1.0.1", QKLGuideManager::kVersionKey);
    devserver::MessageServer::Options options;
    options.bodyKey = devserver::MessageServer::bodyKeyFromBundle().value_or("");
    server_ = std::make_unique<devserver::MessageServer>(options);
    ASSERT_GT(server_->listen(), 0);

    AppDelegate::Options app;
    ::qkl::test::useTestFolder(app.environment, dir_, defaults_);
    // Built from port(), so the server has to be listening by this point.
    app.environment.serverAddresses = std::vector<std::string>{"http://127.0.0.1:" + std::to_string(server_->port())};
    app.environment.makeAccountLibrary = [] { return nullptr; };
    app.environment.makePushClient = [] { return std::make_shared<FakePushClient>(); };
    app.dataFolder = dir_;
    app.userDefaults = defaults_;
    app.fullVersion = "1.0.1";
    delegate_ = std::make_unique<AppDelegate>(std::move(app));
    ASSERT_TRUE(delegate_->didFinishLaunching());
    test::settle();
  }

  void TearDown() override {
    // The program goes first, and settling then lets its queued work finish while the server and
    // the test's main queue still exist. The folder goes last because the program's data lives
    // there.
    delegate_.reset();
    test::settle();
    server_->stop();
    MainQueue::setCurrent(previousMain_);
    std::filesystem::remove_all(dir_);
  }

  // Declared first, so it is constructed before the queue and the program and destroyed after
  // them.
  test::ApplicationScope app_;
  std::shared_ptr<QtMainQueue> main_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previousMain_;
  std::filesystem::path dir_;
  std::shared_ptr<UserDefaults> defaults_;
  std::unique_ptr<devserver::MessageServer> server_;
  std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(AppChatTest, TheMessagesTabHearsSavedRecordsNamesTheAdministratorsAvatarAndKeepsThePortalBanners) {
  ChatScreenServices services = chatScreenServices(delegate_->core(), nullptr, nullptr, nullptr, {});

  ASSERT_TRUE(services.model.behaveRecordSucessd);
  int heard = 0;
  ScopedDisposable listening;
  // Adding the bool counts only events that carry true.
  listening += services.model.behaveRecordSucessd().subscribeNext([&](const bool& saved) { heard += saved; });
  // The record manager's event carries 301, not a bool; the program's wiring turns it into the
  // bool heard above.
  delegate_->core().module<ReportsModule>()->recordManager()->behaveRecordSucessd().sendNext({301});
  EXPECT_EQ(heard, 1);

  // Checked first because two empty addresses would also compare equal.
  EXPECT_FALSE(services.adminAvatarURL.empty());
  EXPECT_EQ(services.adminAvatarURL, adminAvatarURL());

  auto banner = std::make_shared<QKLBanner>();
  banner->setPicUrl(std::string("http://localhost/portal.jpg"));
  QKLAutoScrollBanner strip(QKLAutoScrollBannerModel::Services{}, 1);
  // The list is set by hand, so the banners do not depend on a fetch.
  strip.viewModel().setBannerList({banner});
  ASSERT_TRUE(services.keepPortalBanners);
  services.keepPortalBanners(&strip);
  ASSERT_EQ(QKLPortalBannerManager::shareInstance().bannerList().size(), 1u);
  EXPECT_EQ(QKLPortalBannerManager::shareInstance().bannerList()[0]->picUrl(), "http://localhost/portal.jpg");

  ASSERT_TRUE(services.portalBannersChanged);
  int changes = 0;
  listening += services.portalBannersChanged().subscribeNext([&](const bool&) { ++changes; });
  QKLPortalBannerManager::shareInstance().updatePortalBannerSuccesss().sendNext(true);
  EXPECT_EQ(changes, 1);
  // The shared instance outlives this test, so its list is emptied for the tests that follow in
  // the same process.
  QKLPortalBannerManager::shareInstance().setBannerList({});
}

}  // namespace
}  // namespace qkl
