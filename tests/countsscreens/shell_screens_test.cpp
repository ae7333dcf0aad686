// The shell's screens as the registry makes them from the services they are handed, with no
// client core running: the tab bar follows the profile it is given and makes its tabs from the
// same registry, the update page and the guide reach the app only through the services, the
// screens whose manager is missing are left out, and a banner strip keeps and opens through what
// it is handed.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/TabDotSource.h"
#include "foundation/RunningInstance.h"
#include "platform/UserDefaults.h"
#include "shell/QKLGuideManager.h"
#include "shell/screens/MainTabBarController.h"
#include "shell/screens/QKLAutoScrollBanner.h"
#include "shell/screens/QKLEmptyPluginController.h"
#include "shell/screens/QKLGuidePageContentController.h"
#include "shell/screens/QKLGuidePageViewController.h"
#include "shell/screens/ShellScreens.h"
#include "shell/screens/ShellServices.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/TabBarItem.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Dots on the tabs it is told, and the double taps it hears.
class FakeDots : public TabDotSource {
 public:
  // Hands out the list pointer held at the time of the call, so a test fills *dots before show()
  // makes the tab bar that reads it.
  Signal<Dots> remoteNoticeTabbar() override { return Signal<Dots>::just(dots); }
  void doubleTapTabbar(int index) override { doubleTaps.push_back(index); }
  Dots dots = std::make_shared<std::vector<TabbarDotModel>>();
  std::vector<int> doubleTaps;
};

// Adds nothing to its base: its type alone tells a test, through dynamic_cast, that a tab's root
// came from this registry.
class CourseScreen : public ViewController {};

class ShellScreensTest : public ::testing::Test {
 protected:
  // Builds from the bottom up, since each object takes the one before: the folder, the defaults in
  // it, the storage over both, the profile over the storage. services_ then gets plain pointers to
  // them, so the fixture has to keep them alive as long as the screens.
  void SetUp() override {
    // A fatal failure here skips the test body, so no screen gets made beside a running storage
    // manager that it might find by itself.
    ASSERT_EQ(RunningInstance<QKLStorageManager>::find(), nullptr) << "no client core runs here";
    // The process id keeps two runs of this program at the same time apart. Tests within one run
    // use the same path in turn, as TearDown removes it.
    dir_ = std::filesystem::temp_directory_path() / ("shell_screens_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    defaults_ = std::make_unique<UserDefaults>(dir_ / "defaults.json");
    QKLStorageManager::Environment environment;
    environment.libraryFolder = dir_;
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    environment.userDefaults = defaults_.get();
    // Opening a store yields null, so the user's store is the in-memory one put in by setUserDB
    // just below.
    environment.openStore = [](const std::filesystem::path&, const std::string&) { return nullptr; };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    storage_->setUserDB(FakeKeyValueStore::create("20001"));
    profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
    services_.profile = profile_.get();
    services_.dots = dots_;
    services_.storage = storage_.get();
    services_.openURL = [this](const std::string& url) { opened_.push_back(url); };
  }
  // Takes the screen off the window while the profile, storage and dots it was made from still
  // exist, and removes the folder after that.
  void TearDown() override {
    window_.setRootViewController(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // Fills the profile as a login would. The role list holds the same user `roles` times, so its
  // size stands for the number of roles: signIn(1, 2) gives two entries.
  void signIn(int32_t role, size_t roles) {
    auto user = std::make_shared<QKLUserInfo>();
    user->setUserId(20001);
    user->setRole(role);
    profile_->setLoginUser(user);
    profile_->setRoleList(std::make_shared<QKLUserProfileManager::UserList>(roles, user));
    // The first title differs for a visitor, which lets a test see whether a tab bar read the
    // present profile or an earlier one.
    profile_->setTabBar1(std::string(role == MainTabBarController::kVisitorRole ? "资讯" : "消息"));
    profile_->setTabBar2(std::string("班级圈"));
    profile_->setTabBar3(std::string("课程"));
    profile_->setTabBar4(std::string("我"));
  }
  // Registers the screens anew on each call, so a test changes services_ first and then calls
  // this. For a class the registry cannot make it returns null and leaves the window with the
  // screen it had.
  std::shared_ptr<ViewController> show(const std::string& className) {
    registerShellScreens(registry_, services_);
    auto screen = registry_.instantiate(className);
    if (!screen) return nullptr;
    window_.setRootViewController(screen);
    window_.show();
    test::settle();
    return screen;
  }
  static std::vector<std::string> titles(const MainTabBarController& tabs) {
    std::vector<std::string> result;
    for (const auto& tab : tabs.viewControllers()) result.push_back(tab->tabBarItem()->title());
    return result;
  }
  // The bottom screen of a tab's stack, or null when the tab is no navigation controller or its
  // stack is empty. A dynamic_cast of that null is null again, so the caller's EXPECT_TRUE fails
  // instead of crashing.
  static ViewController* root(const ViewController& tab) {
    auto* navigation = dynamic_cast<const NavigationController*>(&tab);
    return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front().get() : nullptr;
  }

  // Members are destroyed in reverse order, so this stays first and window_ last: the window goes
  // before the services its screens point to, and the application, which Qt widgets need, goes at
  // the very end.
  test::ApplicationScope app_;
  std::filesystem::path dir_;
  std::unique_ptr<UserDefaults> defaults_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<QKLUserProfileManager> profile_;
  std::shared_ptr<FakeDots> dots_ = std::make_shared<FakeDots>();
  std::vector<std::string> opened_;
  ShellServices services_;
  ScreenRegistry registry_;
  Window window_;
};

TEST_F(ShellScreensTest, TheTabBarFollowsTheProfileItIsHandedAndMakesItsTabsFromTheSameRegistry) {
  signIn(1, 2);
  *dots_->dots = {{0, 3}, {3, 0}};
  // Added under the class name the third tab asks for, before show() makes the tab bar; the cast
  // at index 2 below finds it.
  registry_.add<CourseScreen>("CourseController");
  auto tabs = std::dynamic_pointer_cast<MainTabBarController>(show("MainTabBarController"));
  ASSERT_TRUE(tabs);
  EXPECT_EQ(titles(*tabs), (std::vector<std::string>{"消息", "班级圈", "课程", "我"}));
  EXPECT_TRUE(dynamic_cast<CourseScreen*>(root(*tabs->viewControllers()[2]))) << "a tab this registry can make";
  EXPECT_TRUE(tabs->hasRoleSwitchButton()) << "two roles";
  // The dots are pairs of a tab index and a count: {0, 3} marks the first tab, while {3, 0} names
  // the fourth tab with nothing to show.
  EXPECT_TRUE(tabs->viewControllers()[0]->tabBarItem()->showsRedDot());
  EXPECT_FALSE(tabs->viewControllers()[3]->tabBarItem()->showsRedDot());

  // The next one made reads the profile as it is then.
  signIn(MainTabBarController::kVisitorRole, 1);
  auto visitor = std::dynamic_pointer_cast<MainTabBarController>(show("MainTabBarController"));
  ASSERT_TRUE(visitor);
  // signIn set 班级圈 as the second title here too, yet the visitor has three tabs: that one is left
  // out, and the first title is the new 资讯.
  EXPECT_EQ(titles(*visitor), (std::vector<std::string>{"资讯", "课程", "我"}));
  EXPECT_FALSE(visitor->hasRoleSwitchButton());
}

TEST_F(ShellScreensTest, WithoutAProfileTheTabBarShowsTheDefaultTabsOfOneRole) {
  // Cleared before show(), because the registration there is what hands services_ on.
  services_.profile = nullptr;
  auto tabs = std::dynamic_pointer_cast<MainTabBarController>(show("MainTabBarController"));
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->viewControllers().size(), 4u);
  EXPECT_FALSE(tabs->hasRoleSwitchButton());
}

TEST_F(ShellScreensTest, TheUpdatePageAndTheGuideReachTheAppOnlyThroughTheirServices) {
  int storeOpened = 0;
  int rootShown = 0;
  services_.openStore = [&] { ++storeOpened; };
  services_.showRootScreen = [&] { ++rootShown; };
  auto update = std::dynamic_pointer_cast<QKLEmptyPluginController>(show("QKLEmptyPluginController"));
  ASSERT_TRUE(update);
  update->updateTapped();
  EXPECT_EQ(storeOpened, 1);

  // The show() above has already registered the screens, with services_.guide still null, so the
  // absence comes from the missing manager and not from an empty registry.
  EXPECT_FALSE(registry_.contains("QKLGuidePageViewController")) << "no guide manager, no guide";
  EXPECT_FALSE(registry_.contains("SplashScreenViewController")) << "no splash manager, no splash";

  // Two pages, so a single turnForward() reaches the last one, whose button ends the guide.
  QKLGuideManager guide(*defaults_, "1.0.1", std::vector<std::string>{"a", "b"});
  services_.guide = &guide;
  auto pages = std::dynamic_pointer_cast<QKLGuidePageViewController>(show("QKLGuidePageViewController"));
  ASSERT_TRUE(pages);
  ASSERT_TRUE(pages->turnForward());
  ASSERT_TRUE(pages->currentPage() && pages->currentPage()->showButton());
  // Calls the button's action directly. It has two effects to check: the root screen is asked for
  // once, and the manager no longer wants to show the guide.
  pages->currentPage()->actionIn();
  EXPECT_EQ(rootShown, 1);
  EXPECT_FALSE(guide.shouldShow()) << "the guide is done";

  // The next show() registers again, so the screens made below get the empty functions; the
  // counters keep the 1 each had reached.
  services_.openStore = nullptr;
  services_.showRootScreen = nullptr;
  std::dynamic_pointer_cast<QKLEmptyPluginController>(show("QKLEmptyPluginController"))->updateTapped();
  std::dynamic_pointer_cast<QKLGuidePageViewController>(show("QKLGuidePageViewController"))->turnForward();
  EXPECT_EQ(storeOpened, 1) << "none handed: nothing happens, nothing crashes";
}

TEST_F(ShellScreensTest, ABannerStripKeepsItsListInTheStorageItIsHandedAndOpensThroughItsOpener) {
  auto banner = std::make_shared<QKLBanner>();
  banner->setPicUrl("");
  banner->setTitle("暑期阅读营开课啦");
  banner->setJumpUrl("qkl%3A%2F%2Fnews%3FnewsId%3D2");
  // Stored under the key of type 2 before the strip is made, since a strip of that type restores
  // its list while it is constructed.
  storage_->userDB()->put(QKLAutoScrollBannerModel::storageKeyForType(2), QKLBannerList{banner});

  QKLAutoScrollBanner strip(services_.bannerServices(), 2);
  ASSERT_EQ(strip.viewModel().bannerCount(), 1) << "restored from the handed storage";
  EXPECT_EQ(strip.viewModel().didTouchedItemWithIndex(0), std::optional<std::string>("qkl%3A%2F%2Fnews%3FnewsId%3D2"));
  EXPECT_EQ(opened_, std::vector<std::string>{"qkl://news?newsId=2"});

  // Made from default services, with neither storage nor opener, so the list has to be set by hand
  // before there is anything to tap.
  QKLAutoScrollBanner bare(ShellServices{}.bannerServices(), 2);
  EXPECT_EQ(bare.viewModel().bannerCount(), 0) << "no storage, nothing kept";
  bare.viewModel().setBannerList({banner});
  EXPECT_TRUE(bare.viewModel().didTouchedItemWithIndex(0)) << "no opener: the tap is still reported";
  // Still the one address from the first strip.
  EXPECT_EQ(opened_.size(), 1u);
}

}  // namespace
}  // namespace qkl
