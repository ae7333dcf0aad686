// Tour entries of the application shell: the window's first frame after start and after a
// teacher's sign-in, the guide pages, a splash screen, the main tab bar of a teacher and of a
// visitor, and the update page.

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <unistd.h>

#include "TourRegistry.h"
#include "app/AppDelegate.h"
#include "common/TabDotSource.h"
#include "platform/AnalyticsClient.h"
#include "platform/FakePushClient.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLCookie.h"
#include "session/QKLLoginManager.h"
#include "shell/QKLGuideManager.h"
#include "shell/SplashScreenManager.h"
#include "shell/screens/MainTabBarController.h"
#include "shell/screens/QKLEmptyPluginController.h"
#include "shell/screens/QKLGuidePageViewController.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace qkl::tour::shell_tour {
namespace {

// Takes the place of the real analytics client, so that starting the application for a picture
// reports nothing.
class SilentAnalytics : public AnalyticsClient {
 public:
  void start(const std::string&, const std::string&, const std::string&) override {}
  void event(const std::string&, const std::optional<Attributes>&, std::optional<int64_t>,
             std::optional<int64_t>) override {}
  void beginEvent(const std::string&, const std::optional<std::string>&) override {}
  void endEvent(const std::string&, const std::optional<std::string>&) override {}
  void beginLogPageView(const std::string&) override {}
  void endLogPageView(const std::string&) override {}
};

class NoDownloads : public SplashImageLoader {
 public:
  // Answers at once, inside the call, that there is no file. A splash picture can therefore only
  // come from a file put in place by hand, as the splash entry does.
  void download(const std::string&, std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
};

// Dots on the messages and profile tabs.
class DemoDots : public TabDotSource {
 public:
  Signal<Dots> remoteNoticeTabbar() override {
    // The first number of each pair is a tab's position: 0 and 3 are the messages and profile
    // tabs, in the order in which signIn sets the titles.
    auto dots = std::make_shared<std::vector<TabbarDotModel>>(std::vector<TabbarDotModel>{{0, 3}, {3, 1}});
    return Signal<Dots>::just(dots);
  }
  void doubleTapTabbar(int) override {}
};

// Owns everything a started client needs. The destructor ends the client first, since it still
// uses the defaults and the folder, and then removes the folder. The error_code form keeps a
// failed removal from throwing out of the destructor.
struct Run {
  std::filesystem::path dir;
  std::shared_ptr<UserDefaults> defaults;
  std::unique_ptr<AppDelegate> delegate;
  ~Run() {
    delegate.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// A started client over a fresh folder; `guideDone` skips the guide. Its window's root moves to
// the tour's window; the scene's step holds the run, so the client lives as long as its scene
// (one client at a time: the tour ends a scene before it makes the next).
std::shared_ptr<Run> start(bool guideDone, const std::string& name) {
  auto run = std::make_shared<Run>();
  // The process id keeps two tours running at the same time apart, and the name keeps entries
  // apart: "guide" in process 4711 gives qkl_tour_guide_4711. A folder left over under the same
  // name is removed first, so the client starts without old data.
  run->dir = std::filesystem::temp_directory_path() / ("qkl_tour_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(run->dir);
  std::filesystem::create_directories(run->dir);
  run->defaults = std::make_shared<UserDefaults>(run->dir / "defaults.json");
  // The guide counts as seen when the stored version is the running one, so this text has to stay
  // equal to options.fullVersion below.
  if (guideDone) run->defaults->setString("3.2.1.100", QKLGuideManager::kVersionKey);
  AppDelegate::Options options;
  options.environment.storage.libraryFolder = run->dir / "Library";
  // A plain pointer into `run`, which is sound because Run's destructor ends the client before the
  // defaults go.
  options.environment.storage.userDefaults = run->defaults.get();
  options.environment.userDefaults = run->defaults;
  // A local address, so that the client's server requests stay on this machine.
  options.environment.serverAddresses = std::vector<std::string>{"http://127.0.0.1:9"};
  options.environment.makeAccountLibrary = [] { return nullptr; };
  options.environment.makePushClient = [] { return std::make_shared<FakePushClient>(); };
  options.dataFolder = run->dir;
  options.userDefaults = run->defaults;
  options.analytics = std::make_shared<SilentAnalytics>();
  options.splashLoader = std::make_shared<NoDownloads>();
  options.dots = std::make_shared<DemoDots>();
  options.fullVersion = "3.2.1.100";
  // The options are moved into the delegate, so every one of them has to be set above this line.
  run->delegate = std::make_unique<AppDelegate>(std::move(options));
  // Launching gives the window its root controller, so it must come before takeRoot.
  run->delegate->didFinishLaunching();
  return run;
}

// The closure's copy of `run` keeps the client alive for as long as the scene keeps its step, so
// even an entry with nothing to do passes one. An empty step is tested for, since calling it would
// throw.
std::function<void(ViewController&)> holding(std::shared_ptr<Run> run,
                                             std::function<void(ViewController&)> step = {}) {
  return [run, step](ViewController& root) {
    if (step) step(root);
  };
}

// The root is copied out before the window lets go of it; the other way round the controller could
// be destroyed. Entries that sign in call this after rebuildInterface, because the rebuild may put
// another root into the window.
std::shared_ptr<ViewController> takeRoot(AppDelegate& delegate) {
  auto root = delegate.window().rootViewController();
  delegate.window().setRootViewController(nullptr);
  delegate.window().hide();
  return root;
}

// Sets only the data of a signed-in user: cookie, database, role, role list and tab titles. The
// window does not change until the caller runs rebuildInterface.
void signIn(AppDelegate& delegate, int32_t role, size_t roles) {
  auto cookie = std::make_shared<QKLCookie>();
  cookie->setUserId(1001);
  delegate.core().login().setCookie(cookie);
  delegate.core().storage().setUserDB(FakeKeyValueStore::create("tour"));
  auto& profile = delegate.core().profile();
  auto user = std::make_shared<QKLUserInfo>();
  user->setRole(role);
  profile.setLoginUser(user);
  auto list = std::make_shared<QKLUserProfileManager::UserList>();
  // Puts the same user in `roles` times. The entries vary only the length, for instance 2 for an
  // account with a second role to switch to.
  for (size_t i = 0; i < roles; ++i) list->push_back(user);
  profile.setRoleList(list);
  // A visitor has news in the first tab where the other roles have messages. The remaining three
  // titles are the same for all.
  if (role == MainTabBarController::kVisitorRole) {
    profile.setTabBar1(std::string("资讯"));
  } else {
    profile.setTabBar1(std::string("消息"));
  }
  profile.setTabBar2(std::string("班级圈"));
  profile.setTabBar3(std::string("课程"));
  profile.setTabBar4(std::string("我"));
}

QKL_TOUR_ENTRY("shell_first_frame", [] {
  auto run = start(false, "first");
  // The local `run` ends with this lambda, so holding(run) is what keeps the client behind the
  // taken root alive.
  return TourScene{takeRoot(*run->delegate), holding(run)};
});

QKL_TOUR_ENTRY("shell_guide_last_page", [] {
  auto run = start(false, "guide");
  return TourScene{takeRoot(*run->delegate), holding(run, [](ViewController& screen) {
                     // The cast is unchecked. It holds because start(false, ...) leaves the guide
                     // unseen, so the guide is the window's root. Two turns lead from the first
                     // page to the last.
                     auto& guide = static_cast<QKLGuidePageViewController&>(screen);
                     guide.turnForward();
                     guide.turnForward();
                   })};
});

QKL_TOUR_ENTRY("shell_login_placeholder", [] {
  // The guide is marked as seen and nobody signs in, so the client goes on to the login.
  auto run = start(true, "login");
  return TourScene{takeRoot(*run->delegate), holding(run)};
});

QKL_TOUR_ENTRY("shell_splash", [] {
  auto run = start(true, "splash");
  AppDelegate& delegate = *run->delegate;
  // Must come first, as it sets the user database that the splash record is put into below.
  signIn(delegate, 0, 1);
  auto now = static_cast<int64_t>(std::time(nullptr));
  auto splash = std::make_shared<ZXSplashInfo>();
  splash->setSplashId(1);
  splash->setImgUrl(std::string("http://127.0.0.1:9/splash.png"));
  splash->setShowTime(5);
  splash->setFreque(0);
  // The period runs from a minute ago to an hour ahead, so the splash is due now whatever the time
  // of day.
  splash->setStartTime(now - 60);
  splash->setEndTime(now + 3600);
  splash->setIsSkip(true);
  delegate.core().storage().userDB()->put(SplashScreenManager::kSplashInfoListKey,
                                          std::vector<std::shared_ptr<ZXSplashInfo>>{splash});
  // Takes over what a finished download would do, since NoDownloads delivers no picture: the
  // status is set here and the file is written below. The id 1 must be the same in the record, the
  // status and the image path.
  delegate.splash().updateSplashScreenStatusWithId(1, true);
  QImage picture(375, 667, QImage::Format_RGB32);
  picture.fill(QColor(0x39, 0xb5, 0x4a));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(34);
  painter.setFont(font);
  painter.drawText(picture.rect(), Qt::AlignCenter, QString::fromUtf8("开学季\n家校同行"));
  // The painter has to let go of the image before it is saved.
  painter.end();
  // The run's folder is fresh and QImage::save does not create folders; without this the picture
  // would not be written.
  std::filesystem::create_directories(delegate.splash().imagePath(1).parent_path());
  picture.save(QString::fromStdString(delegate.splash().imagePath(1).string()), "PNG");
  // Comes after the record, the status and the picture, because the rebuild picks the screen to
  // show from what is stored at that moment.
  delegate.core().login().rebuildInterface();
  return TourScene{takeRoot(delegate), holding(run)};
});

QKL_TOUR_ENTRY("shell_main_tabs_teacher", [] {
  auto run = start(true, "teacher");
  signIn(*run->delegate, 0, 2);
  run->delegate->core().login().rebuildInterface();
  return TourScene{takeRoot(*run->delegate), holding(run, [](ViewController& screen) {
                     // Position 3 is the profile tab. The unchecked cast relies on the rebuild
                     // above having made the tab bar the root, which needs the sign-in before it.
                     static_cast<MainTabBarController&>(screen).setSelectedIndex(3);
                   })};
});

// What the window shows first once the demo teacher has signed in: the messages tab.
QKL_TOUR_ENTRY("shell_first_frame_after_sign_in", [] {
  auto run = start(true, "signed_in");
  signIn(*run->delegate, 1, 3);
  run->delegate->core().login().rebuildInterface();
  // No step changes the tab, so the picture shows the one selected at the start.
  return TourScene{takeRoot(*run->delegate), holding(run)};
});

QKL_TOUR_ENTRY("shell_main_tabs_visitor", [] {
  auto run = start(true, "visitor");
  // The visitor role makes signIn choose the news title for the first tab; the rebuild then makes
  // the bar for that role.
  signIn(*run->delegate, MainTabBarController::kVisitorRole, 2);
  run->delegate->core().login().rebuildInterface();
  return TourScene{takeRoot(*run->delegate), holding(run)};
});

// A teacher on the profile tab switches to the account's visitor role: the visitor's three tabs,
// the profile still selected, no role-switch button.
QKL_TOUR_ENTRY("shell_main_tabs_after_switch_to_visitor", [] {
  auto run = start(true, "switched");
  signIn(*run->delegate, 1, 2);
  run->delegate->core().login().rebuildInterface();
  return TourScene{takeRoot(*run->delegate), holding(run, [](ViewController& screen) {
                     auto& tabs = static_cast<MainTabBarController&>(screen);
                     // Selected before the role changes, while the bar still has the teacher's
                     // tabs: the scene is about this selection carrying over to a bar with fewer
                     // tabs.
                     tabs.setSelectedIndex(3);
                     // The new role goes straight to the existing tab controller instead of
                     // through signIn and a rebuild, which would start again with a new interface.
                     // All four titles are given, although the visitor's bar shows three tabs.
                     MainTabBarController::Config visitor;
                     visitor.role = MainTabBarController::kVisitorRole;
                     visitor.roleCount = 2;
                     visitor.tabTitles = {std::string("资讯"), std::string("班级圈"), std::string("课程"), std::string("我")};
                     tabs.updateForRole(std::move(visitor));
                   })};
});

QKL_TOUR_ENTRY("shell_update_page", [] {
  // Needs no started client, so there is no run to hold and the step stays empty.
  return TourScene{std::make_shared<NavigationController>(std::make_shared<QKLEmptyPluginController>()), {}};
});

}  // namespace
}  // namespace qkl::tour::shell_tour
