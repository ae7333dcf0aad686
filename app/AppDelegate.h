#ifndef QKL_APP_APPDELEGATE_H_
#define QKL_APP_APPDELEGATE_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/FirstFrameWatch.h"
#include "core/ClientCore.h"
#include "foundation/Disposable.h"
#include "shell/screens/ShellServices.h"

namespace qkl {

class AnalyticsClient;
class AppSessionUI;
class DesktopLifeCycle;
class ShareSDK;
class QKLGuideManager;
class QKLSchemeNavigator;
class QKLStatisticManager;
class ScreenRegistry;
class SplashImageLoader;
class SplashScreenManager;
class TabDotSource;
class UserDefaults;
class ViewController;
class Window;

// Starts the client and follows its life cycle: builds the client core over the private data
// folder, registers the routes, starts the statistics, resumes the task queue, puts the root
// screen in the window (guide pages, a splash, the main tab bar or the login flow, rebuilt on
// every exchange-UI value), and opens links handed in from outside through the navigator.
// Main thread only; a main queue is installed before it is made and outlives it.
class AppDelegate {
 public:
  struct Options {
    // The core's environment; a missing permission-alert presenter becomes the window's.
    ClientCore::Environment environment = ClientCore::defaultEnvironment();
    // The folder of the client's files; its "Caches/SplashScreen" holds splash pictures.
    std::filesystem::path dataFolder;
    // The user defaults of the guide version; none: the core's standard ones.
    std::shared_ptr<UserDefaults> userDefaults;
    std::shared_ptr<SplashImageLoader> splashLoader;   // none: over HTTP
    std::shared_ptr<AnalyticsClient> analytics;        // none: a file in the data folder
    std::shared_ptr<TabDotSource> dots;                // none: the push manager's
    // The share platforms; none: posts are recorded in "Logs/shares.jsonl" of the data folder.
    std::shared_ptr<ShareSDK> shareSDK;
    // Hands a confirmed link to the system (web browser, telephone); none: the desktop's.
    std::function<void(const std::string& url)> openExternal;
    std::optional<std::string> fullVersion;            // none: the bundle's
    std::function<double()> now;                       // seconds since 1970; none: the clock
    // The in-app browser's module file; none: "qkl_web_module.so" next to the program.
    std::filesystem::path webModule;
  };

  explicit AppDelegate(Options options);
  ~AppDelegate();

  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // Start-up; false when the data folder cannot be made private (nothing else runs then).
  bool didFinishLaunching();

  // Life cycle. The window's states drive it (DesktopLifeCycle); tests call the steps themselves.
  void applicationWillResignActive();
  void applicationDidBecomeActive();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  // Saves the task queue before returning.
  void applicationWillTerminate();

  // A link handed in from outside (the command line, the web browser): opened 1 second later,
  // presented, and only while a user is signed in.
  void openURLFromBrowser(const std::string& url);

  // The root screen for the current state; also run for every exchange-UI value.
  void showMainUI();

  // A push notification's payload (after the push manager synced the counts): refreshes the
  // configuration and, while signed in and not in front, opens its "jumpUrl" 1 second later,
  // presented and without web navigation buttons. Not an error: a payload without a link.
  void didReceiveRemoteNotification(const nlohmann::json& payload);

  Window& window() { return *window_; }
  ClientCore& core() { return *core_; }
  QKLSchemeNavigator& navigator() { return *navigator_; }
  QKLStatisticManager& statistics() { return *statistics_; }
  QKLGuideManager& guide() { return *guide_; }
  SplashScreenManager& splash() { return *splash_; }
  ScreenRegistry& registry();
  // What the service session shows through (re-login alert, credit tips).
  AppSessionUI* sessionUI() { return sessionUI_.get(); }
  // The life cycle read off the window; none before the launch.
  DesktopLifeCycle* lifeCycle() { return lifeCycle_.get(); }

 private:
  void setUpNavigator();
  void resumeTasks();
  void showRootUI();
  // Makes the stored session of the last user current, when it has not expired, and loads its data.
  void resumeStoredSession();
  void initSwizzle();
  // The list screen of the first tab (where a tapped splash's link opens).
  bool isFirstTabList(const ViewController& screen) const;
  void openSplashLinkLater();
  // Runs `step` once the window has painted its first frame (or after at most 2 s without one),
  // after the steps already waiting (before them when `first`); at once when that has happened.
  void afterFirstFrame(std::function<void()> step, bool first = false);
  void setUpPush();
  void setUpSharing();
  void setUpStatusOverlay();
  void setupZAVuzuv();
  void followLifeCycle();
  // Asks for the system notice 3 s from now, if someone is signed in then.
  void askForSystemNoticeLater();
  // Runs `step` over the main tabs: at once when they are the window's root, else when they next
  // become it. What arrives over the guide or the splash would go with it when it ends. A sign-out
  // drops what waits.
  void whenMainShows(std::function<void()> step);
  // Over a new main screen: the bind-mobile screen, once per version, to a user without a number.
  void offerMobileBinding(ViewController& root);
  // What the shell's screens are made with.
  ShellServices shellServices();

  Options options_;
  std::unique_ptr<ClientCore> core_;
  std::shared_ptr<UserDefaults> defaults_;
  std::shared_ptr<QKLSchemeNavigator> navigator_;
  std::shared_ptr<QKLStatisticManager> statistics_;
  std::unique_ptr<QKLGuideManager> guide_;
  std::unique_ptr<SplashScreenManager> splash_;
  std::unique_ptr<Window> window_;
  std::shared_ptr<AppSessionUI> sessionUI_;  // over window_; the session lets go of it first
  std::unique_ptr<FirstFrameWatch> firstFrame_;  // starts what waits for the first frame
  std::vector<std::function<void()>> afterFirstFrame_;
  bool firstFrameDone_ = false;
  bool mainShown_ = false;  // the main tabs are the window's root
  std::vector<std::function<void()>> untilMainShows_;
  // The stored session resumes after the first frame (behind the guide): until then nobody is
  // signed in as far as the steps that ask know.
  bool sessionResumePending_ = false;
  std::unique_ptr<DesktopLifeCycle> lifeCycle_;   // over window_: let go before it
  Disposable exchangeUISlot_;
  Disposable resumeSlot_;
  ScopedDisposable pushSlots_;  // after core_: let go before it
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_APP_APPDELEGATE_H_
