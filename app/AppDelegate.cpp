#include "app/AppDelegate.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <utility>

#include "account/QKLRoleSwitchManager.h"
#include "account/screens/AccountScreens.h"
#include "account/screens/LoginScreens.h"
#include "profile/screens/ProfileScreens.h"
#include "app/AccountSetup.h"
#include "app/ContactsSetup.h"
#include "app/CourseSetup.h"
#include "app/ChatSetup.h"
#include "app/CircleSetup.h"
#include "chat/screens/ChatScreens.h"
#include "app/ActivitySetup.h"
#include "app/NewsSetup.h"
#include "app/NoticesSetup.h"
#include "app/HomeworkSetup.h"
#include "classinfo/screens/ClassInfoScreens.h"
#include "contacts/screens/ContactsScreens.h"
#include "course/screens/CourseScreens.h"
#include "credits/screens/CreditTip.h"
#include "credits/screens/CreditsScreens.h"
#include "app/CreditsSetup.h"
#include "activity/screens/ActivityScreens.h"
#include "news/screens/NewsScreens.h"
#include "core/AddressBookModule.h"
#include "core/ClassInfoModule.h"
#include "app/ProfileSetup.h"
#include "account/screens/QKLBindMobileController.h"
#include "common/screens/StatusOverlay.h"
#include "app/AppSessionUI.h"
#include "app/DesktopLifeCycle.h"
#include "app/HttpSplashImageLoader.h"
#include "app/WebSetup.h"
#include "common/ThumbnailUrl.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/PhotoBrowser.h"
#include "common/screens/SystemLimitsAlert.h"
#include "common/screens/TableViewControllerInfiniteScroll.h"
#include "config/InfoPlist.h"
#include "config/QKLConfigManager.h"
#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Redact.h"
#include "platform/Bundle.h"
#include "platform/CurlHttpClient.h"
#include "platform/ObjectStorageConfig.h"
#include "platform/DataFolder.h"
#include "platform/FileAnalyticsClient.h"
#include "platform/UserDefaults.h"
#include "core/NoticesModule.h"
#include "notices/QKLSystemNoticeManager.h"
#include "notices/screens/NoticeScreens.h"
#include "homework/screens/HomeworkScreens.h"
#include "app/ReportsSetup.h"
#include "reports/screens/ReportScreens.h"
#include "session/QKLLoginManager.h"
#include "share/QKLShareManager.h"
#include "shell/QKLConfigInfoManager.h"
#include "shell/QKLPushManager.h"
#include "shell/QNAnalysisManager.h"
#include "shell/QKLGuideManager.h"
#include "shell/QKLSchemeNavigator.h"
#include "shell/QKLStatisticManager.h"
#include "shell/RootScreenRule.h"
#include "shell/RouteTable.h"
#include "shell/SchemeLink.h"
#include "shell/SplashScreenManager.h"
#include "shell/screens/MainTabBarController.h"
#include "shell/screens/ShellAppearance.h"
#include "shell/screens/ShellLinkPresenter.h"
#include "shell/screens/ShellScreens.h"
#include "shell/screens/ShellServices.h"
#include "shell/screens/SplashScreenViewController.h"
#include "shell/screens/TabPlaceholderController.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "taskqueue/QKLTaskManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/AlertController.h"
#include "ui/ImageLoader.h"
#include "ui/BarButtonItem.h"
#include "ui/FirstFrameGate.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/TabBar.h"
#include "ui/Window.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl {
namespace {

constexpr const char* kLoginScreen = "QKLLoginController";
constexpr const char* kBindMobileScreen = "QKLBindMobileController";
constexpr const char* kGuideScreen = "QKLGuidePageViewController";
constexpr const char* kSplashScreen = "SplashScreenViewController";
constexpr const char* kMainScreen = "MainTabBarController";
// The longest the work left until after the first frame waits when no frame is painted (a window
// that is never exposed).
constexpr std::chrono::milliseconds kLongestFirstFrameWait{2000};
constexpr const char* kLoginTitle = "登录";
// The command id of the application's own request-statistics markers.
constexpr int16_t kAppEventCmdId = 75;

// `value` with the values of secret-named members (tokens, passwords, keys) replaced, at any depth.
nlohmann::json withoutSecrets(const nlohmann::json& value) {
  if (value.is_array()) {
    nlohmann::json copy = nlohmann::json::array();
    for (const auto& item : value) copy.push_back(withoutSecrets(item));
    return copy;
  }
  if (!value.is_object()) return value;
  nlohmann::json copy = nlohmann::json::object();
  for (const auto& [name, member] : value.items()) {
    copy[name] = isSecretName(name) ? nlohmann::json(kRedacted) : withoutSecrets(member);
  }
  return copy;
}

}  // namespace

AppDelegate::AppDelegate(Options options) : options_(std::move(options)) {}

AppDelegate::~AppDelegate() {
  setFirstFrameGate(nullptr);
  lifeCycle_.reset();
  exchangeUISlot_.dispose();
  ViewController::setAppearanceObserver(nullptr);
  if (core_) core_->pushManager()->setNotificationHandler(nullptr);
  LinkNavigator::setSharedNavigator(nullptr);
  StatisticRecorder::setShared(nullptr);
  QKLShareManager::setSharedInstance(nullptr);
  if (core_) resetWebEnvironment();
  if (core_) core_->configInfo().setUpdateSplashImage(nullptr);
  if (core_) core_->configInfo().setFetch(4, nullptr);
  if (core_) core_->session().setUI(nullptr);
  if (window_) window_->setRootViewController(nullptr);
  window_.reset();
  splash_.reset();
  ImageLoader::setShared(nullptr);
}

ScreenRegistry& AppDelegate::registry() { return ScreenRegistry::shared(); }

bool AppDelegate::didFinishLaunching() {
  if (!options_.dataFolder.empty()) setDataFolder(options_.dataFolder);
  if (std::optional<Error> error = createDataFolder()) {
    QKL_LOG_ERROR("the data folder cannot be made private: {}", error->reason);
    return false;
  }
  const std::filesystem::path folder = dataFolder();

  // The permission helper's alerts show over the screen in front.
  if (!options_.environment.presentPermissionAlert) {
    options_.environment.presentPermissionAlert = systemLimitsAlertPresenter();
  }
  // The configuration check of a resumed session is the first exchange with the server and opens
  // the HTTP library: it waits for the first frame with the rest.
  if (!options_.environment.afterFirstFrame) {
    std::weak_ptr<bool> gateAlive = alive_;
    options_.environment.afterFirstFrame = [this, gateAlive](std::function<void()> step) {
      if (!gateAlive.expired()) afterFirstFrame(std::move(step));
    };
  }
  // The core opens its stores at their first use (the common store of another database version
  // is emptied then, before anyone reads it).
  core_ = std::make_unique<ClientCore>(std::move(options_.environment));
  defaults_ = options_.userDefaults
                  ? options_.userDefaults
                  : std::shared_ptr<UserDefaults>(&UserDefaults::standardUserDefaults(), [](auto*) {});

  // What screens start that their first frame does not show waits for that frame with the rest.
  std::weak_ptr<bool> alive = alive_;
  setFirstFrameGate([this, alive](std::function<void()> step) {
    if (!alive.expired()) afterFirstFrame(std::move(step));
  });
  setUpNavigator();
  initSwizzle();
  setUpPush();

  // Hosted-service clients: the analytics client records to a file of the data folder.
  auto analytics = options_.analytics ? options_.analytics
                                      : std::make_shared<FileAnalyticsClient>(folder / "Logs" / "analytics.jsonl");
  statistics_ = std::make_shared<QKLStatisticManager>(analytics, *navigator_, options_.now);
  navigator_->setStatistics(statistics_);
  StatisticRecorder::setShared(statistics_);
  std::string fullVersion = options_.fullVersion.value_or(InfoPlist::fullVersion());
  statistics_->registStatisticTool(QKLConfigManager::UMappKey().value_or(""), InfoPlist::channel().value_or(""),
                                   fullVersion);
  installWebEnvironment(*core_);
  setUpSharing();

  initAppearance();
  resumeTasks();

  guide_ = std::make_unique<QKLGuideManager>(*defaults_, fullVersion,
                                             QKLConfigManager::GuidePageArray().value_or(std::vector<std::string>{}));
  auto loader = options_.splashLoader ? options_.splashLoader
                                      : std::make_shared<HttpSplashImageLoader>([] { return std::make_shared<CurlHttpClient>(); });
  splash_ = std::make_unique<SplashScreenManager>(core_->session(), core_->storage(),
                                                  folder / "Caches" / "SplashScreen", loader, options_.now);
  // The caches' folder (the splash images' folder is made in it) is made once the window has
  // shown: nothing is cached before that, and a first start then makes one folder fewer before it.
  afterFirstFrame([folder] {
    std::error_code ignored;
    std::filesystem::create_directories(folder / "Caches", ignored);
  });
  // Every picture view of the program loads web pictures through this loader (avatars, notice and
  // post photos), kept on disk between runs; the settings' "clear cache" empties it.
  ImageLoader::setShared(std::make_shared<ImageLoader>(std::make_shared<CurlHttpClient>(), folder / "Caches" / "Images"));
  core_->configInfo().setUpdateSplashImage([splash = splash_.get()] { splash->updateSplashImage(); });
  // Pictures of the resizing hosts are loaded at the size they are shown; a splash fills the screen.
  const nlohmann::json* appConfig = Bundle::mainBundle()->objectForInfoDictionaryKey("AppConfig");
  setThumbnailHosts(ImageHosts::fromObjectStorage(
      ObjectStorageConfig::fromAppConfig(appConfig ? *appConfig : nlohmann::json::object())));
  const float scale = qApp && QGuiApplication::primaryScreen()
                          ? static_cast<float>(QGuiApplication::primaryScreen()->devicePixelRatio())
                          : 1.0f;
  splash_->setImageSizing([scale](const std::string& url) {
    return getOSSImgUrlStrWithWidth(url, Window::kDefaultSize.width(), Window::kDefaultSize.height(), scale,
                                    thumbnailHosts())
        .value_or(url);
  });
  // The splash list is fetched when the configuration check finds it changed.
  core_->configInfo().setFetch(4, [splash = splash_.get()] { return splash->fectchSplashScreenInfo(); });

  registerShellScreens(registry(), shellServices());
  registerNewsScreens(registry(), newsScreenServices(*core_, statistics_, shellServices().bannerServices()));
  CourseScreenServices course = courseScreenServices(*core_, statistics_, shellServices().bannerServices());
  course.userDefaults = defaults_.get();
  registerCourseScreens(registry(), course);
  registerChatScreens(registry(), chatScreenServices(*core_, statistics_, splash_.get(), defaults_.get(),
                                                     shellServices().bannerServices()));
  registerActivityScreens(registry(), activityScreenServices(*core_, statistics_, defaults_.get()));

  window_ = std::make_unique<Window>();
  // The transport's re-login alert and credit tips show in the window.
  sessionUI_ = std::make_shared<AppSessionUI>(*window_, [](const std::string& tip) { CreditTip::showTip(tip); });
  core_->session().setUI(sessionUI_);
  showRootUI();
  setUpStatusOverlay();
  QKL_LOG_INFO("app start");
  // The account library's kept records, the counts and the configuration check go out once the
  // window has shown: they open the HTTP library and read files the first frame does not need.
  // A start that no notification opened still syncs the counts and checks the configuration;
  // a start with a stored session checks it as the session loads (its check waits here as
  // well), so only a start without one refreshes here, for the splash pictures.
  // The network watchers (each reads the interfaces and starts a thread) start then too; what asks
  // for the status sooner starts them itself.
  afterFirstFrame([this] {
    core_->startNetworkWatch();
    setupZAVuzuv();
    core_->pushManager()->syncPush();
    if (!core_->login().hasLogin()) core_->configInfo().refresh();
  });
  followLifeCycle();
  installSystemNoticeAlert(*core_, *window_, [this](std::function<void()> step) { whenMainShows(std::move(step)); });
  askForSystemNoticeLater();
  return true;
}

void AppDelegate::whenMainShows(std::function<void()> step) {
  if (mainShown_) {
    step();
    return;
  }
  untilMainShows_.push_back(std::move(step));
}

void AppDelegate::askForSystemNoticeLater() {
  std::weak_ptr<bool> alive = alive_;
  MainQueue::current()->postAfter(std::chrono::seconds(3), [this, alive] {
    if (!alive.lock() || !core_->login().hasLogin()) return;
    if (auto* notices = core_->module<NoticesModule>(); notices && notices->systemNotices()) {
      notices->systemNotices()->getSystemNotice();
    }
  });
}

void AppDelegate::setUpStatusOverlay() {
  StatusOverlay::Style& style = StatusOverlay::style();
  style.look.background = QColor::fromRgbF(0, 0, 0, 0.75f);
  style.look.foreground = Qt::white;
  style.look.blocksTouches = true;
  style.successImage = "hud_success";
  style.errorImage = "hud_error";
  style.minimumDismissTime = 1;
}

void AppDelegate::setupZAVuzuv() {
  const std::shared_ptr<ZAVuzuv>& library = core_->accountLibrary();
  if (!library) return;
  const QKLConfigManager::Values& config = core_->config().values();
  if (!config.appId_sdk || !config.appKey_sdk) {
    QKL_LOG_ERROR("no appId_sdk or appKey_sdk in the configuration: the account service will refuse every request");
  }
  library->initApp(config.appId_sdk.value_or(""), config.appKey_sdk.value_or(""));
}

void AppDelegate::followLifeCycle() {
  std::weak_ptr<bool> alive = alive_;
  auto call = [this, alive](void (AppDelegate::*step)()) {
    return [this, alive, step] {
      if (!alive.expired()) (this->*step)();
    };
  };
  DesktopLifeCycle::Handlers handlers;
  handlers.willResignActive = call(&AppDelegate::applicationWillResignActive);
  handlers.didEnterBackground = call(&AppDelegate::applicationDidEnterBackground);
  handlers.willEnterForeground = call(&AppDelegate::applicationWillEnterForeground);
  handlers.didBecomeActive = call(&AppDelegate::applicationDidBecomeActive);
  lifeCycle_ = std::make_unique<DesktopLifeCycle>(*window_, std::move(handlers));
  // Active once the window has shown its first frame, as a phone's notice comes after the launch
  // screen: what activation starts (the account service's ping) does not hold up that frame.
  afterFirstFrame([this, alive] {
    if (!alive.expired() && lifeCycle_) lifeCycle_->start();
  });
}

void AppDelegate::afterFirstFrame(std::function<void()> step, bool first) {
  if (firstFrameDone_) {
    step();
    return;
  }
  afterFirstFrame_.insert(first ? afterFirstFrame_.begin() : afterFirstFrame_.end(), std::move(step));
  if (firstFrame_) return;
  std::weak_ptr<bool> alive = alive_;
  auto runOnce = [this, alive] {
    if (alive.expired() || firstFrameDone_) return;
    firstFrameDone_ = true;
    // A step may add another; it then runs at once.
    std::vector<std::function<void()>> steps = std::move(afterFirstFrame_);
    for (auto& run : steps) run();
  };
  firstFrame_ = std::make_unique<FirstFrameWatch>(runOnce);
  qApp->installEventFilter(firstFrame_.get());
  QTimer::singleShot(kLongestFirstFrameWait, firstFrame_.get(), runOnce);
}

void AppDelegate::setUpPush() {
  const std::shared_ptr<QKLPushManager>& push = core_->pushManager();
  push->initPushWithLaunchOptions(nlohmann::json::object());
  // The token request is the first exchange and opens the HTTP library: it waits for the first
  // frame, so that the window shows sooner.
  std::weak_ptr<QKLPushManager> registering = push;
  afterFirstFrame([registering] {
    if (auto live = registering.lock()) live->registerPush();
  });
  std::weak_ptr<bool> alive = alive_;
  push->setNotificationHandler([this, alive](const nlohmann::json& payload) {
    if (!alive.expired()) didReceiveRemoteNotification(payload);
  });
  // The device follows the signed-in user: bound on every session load, released on sign-out.
  std::weak_ptr<QKLPushManager> weakPush = push;
  pushSlots_.add(core_->login().loadUserData().signal().subscribeNext([weakPush](const bool&) {
    if (auto live = weakPush.lock()) live->registerPushDevice();
  }));
  pushSlots_.add(core_->login().cleanUserData().signal().subscribeNext([weakPush](const bool&) {
    if (auto live = weakPush.lock()) live->unRegisterPush();
  }));
  // A role switch signs in another user of the account: the device follows it, and the tabs
  // become the new role's once the switch screen has finished (a switch to or from the visitor
  // role changes the tab set); the counts and dots are the new user's from its first sync.
  const auto& roleSwitch = core_->roleSwitch().roleSwitchChannel();
  roleSwitch.leadingTerminal().sendNext(std::nullopt);
  pushSlots_.add(roleSwitch.followingTerminal().signal().subscribeNext(
      [this, alive, weakPush](const std::optional<bool>& switched) {
        if (!switched || alive.expired()) return;
        if (auto live = weakPush.lock()) live->registerPushDevice();
        MainQueue::current()->post([this, alive] {
          if (alive.expired()) return;
          if (auto* tabs = dynamic_cast<MainTabBarController*>(window_->rootViewController().get())) {
            tabs->updateForRole(shellServices().tabConfig());
          }
          core_->pushManager()->syncPush();
        });
      }));
}

void AppDelegate::setUpSharing() {
  std::shared_ptr<ShareSDK> sdk = options_.shareSDK;
  if (!sdk) {
    std::error_code ignored;
    std::filesystem::create_directories(dataFolder() / "Logs", ignored);
    sdk = std::make_shared<FileShareSDK>(dataFolder() / "Logs" / "shares.jsonl", [](const std::string& text) {
      StatusOverlay::showInfo(QString::fromStdString(text));
    });
  }
  const QKLConfigManager& config = core_->config();
  QKLShareManager::Defaults defaults;
  defaults.title = config.values().Share_title;
  defaults.url = config.values().jumpUrl;
  defaults.content = config.values().Share_subtitle;
  defaults.imageName = config.values().Share_ImageLogo;
  if (std::optional<std::string> domain = config.values().domain) defaults.imageHost = "http://" + *domain;
  // The analytics client here keeps no online parameters, so the defaults stand and no picture
  // is ever fetched.
  auto manager = std::make_shared<QKLShareManager>(
      std::move(sdk), std::move(defaults), [](const std::string&) { return std::optional<std::string>(); },
      [](const std::string&, std::function<void(std::optional<std::string>)> done) { done(std::nullopt); });
  manager->updateParams();
  QKLShareManager::setSharedInstance(std::move(manager));
}

void AppDelegate::didReceiveRemoteNotification(const nlohmann::json& payload) {
  core_->configInfo().refresh();
  QKL_LOG_INFO("-----------remote userInfo : {}-------------", withoutSecrets(payload).dump());
  auto jump = payload.is_object() ? payload.find("jumpUrl") : payload.end();
  if (jump == payload.end() || !jump->is_string() || jump->get<std::string>().empty()) return;
  // Only a person coming to the client from the notification, which leaves it inactive (as at
  // launch), is taken to its page; in front or in the background the client stays where it is.
  // The desktop's own application state says nothing here: without a window manager nobody
  // hands out the focus, and it stays inactive while a person uses the window.
  const bool inactive = !lifeCycle_ || lifeCycle_->state() == DesktopLifeCycle::State::kInactive;
  if (!inactive || !core_->login().hasLogin()) return;
  std::string link = appendingQueryEntry(jump->get<std::string>(), "navigationButtonsHidden", "1");
  link = appendingQueryEntry(link, "present", "1");
  std::weak_ptr<bool> alive = alive_;
  MainQueue::current()->postAfter(std::chrono::seconds(1), [this, alive, link] {
    if (!alive.expired()) navigator_->openURL(link);
  });
}

void AppDelegate::setUpNavigator() {
  navigator_ = std::make_shared<QKLSchemeNavigator>(InfoPlist::urlScheme());
  qkl::setUpNavigator(*navigator_);
  auto desktop = options_.openExternal ? options_.openExternal : [](const std::string& url) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  };
  // Calls go to whatever takes tel: links on this desktop.
  auto openExternal = [desktop](const std::string& url) { desktop(desktopLink(url)); };
  // Before any screen: every table view controller gets the load-more category.
  TableViewControllerInfiniteScroll::load();
  registerLoginScreens(registry(), accountServices(*core_));
  registerAccountScreens(registry(), accountServices(*core_));
  registerContactsScreens(registry(), contactsServices(*core_));
  registerClassInfoScreens(registry(), core_->module<ClassInfoModule>() ? core_->module<ClassInfoModule>()->classes() : nullptr,
                           core_->module<AddressBookModule>() ? core_->module<AddressBookModule>()->receivers() : nullptr);
  // The browser's module loads with the first page, not at start.
  std::shared_ptr<ProgramModule> webModule = webBrowserModule(options_.webModule);
  registerWebBrowser(registry(), webModule);
  registerProfileScreens(registry(), profileScreenServices(*core_, webModule));
  registerNoticeScreens(registry(), noticeScreenServices(*core_, defaults_.get(), webModule));
  registerReportScreens(registry(), reportScreenServices(*core_, webModule));
  registerCreditsScreens(registry(), creditsScreenServices(*core_, webModule));
  registerHomeworkScreens(registry(), homeworkScreenServices(*core_, webModule));
  registerCircleScreens(registry(), circleScreenServices(*core_, statistics_, defaults_.get(),
                                                         shellServices().bannerServices()));
  auto presenter = std::make_shared<ShellLinkPresenter>(registry(), openExternal);
  presenter->setWebBrowserFactory([webModule](const std::string& url, bool buttonsHidden) {
    return makeWebBrowser(*webModule, url, buttonsHidden);
  });
  navigator_->setPresenter(presenter);
  LinkNavigator::setSharedNavigator(navigator_);
}

ShellServices AppDelegate::shellServices() {
  ShellServices services;
  services.guide = guide_.get();
  services.splash = splash_.get();
  services.profile = &core_->profile();
  services.dots = options_.dots ? options_.dots : core_->pushManager();
  services.statistics = statistics_;
  std::weak_ptr<bool> alive = alive_;
  // After the screen that asks has returned: it is the one being replaced.
  services.showRootScreen = [this, alive] {
    if (alive.expired()) return;
    MainQueue::current()->post([this, alive] {
      if (!alive.expired()) showMainUI();
    });
  };
  std::weak_ptr<QKLSchemeNavigator> navigator = navigator_;
  services.openStore = [navigator, appleId = core_->config().values().AppleID] {
    auto live = navigator.lock();
    if (live && appleId) live->openURL("itms-apps://itunes.apple.com/app/id" + *appleId);
  };
  services.session = &core_->session();
  services.storage = &core_->storage();
  services.openURL = [navigator](const std::string& url) {
    if (auto live = navigator.lock()) live->openURL(url);
  };
  services.screens = &registry();
  return services;
}

void AppDelegate::initSwizzle() {
  // Page views and page timing under each screen's class name; containers, alerts and the photo
  // browser are not pages of their own. The statistics start later in the launch: they are read
  // when a screen appears.
  std::weak_ptr<bool> alive = alive_;
  ViewController::setAppearanceObserver([this, alive](ViewController& screen, ViewController::AppearanceEvent event) {
    if (alive.expired()) return;
    // Screens pushed from this one show a back arrow without text.
    if (event == ViewController::AppearanceEvent::kWillAppear && !screen.navigationItem()->backBarButtonItem()) {
      screen.navigationItem()->setBackBarButtonItem(BarButtonItem::withTitle(" ", {}));
    }
    if (event == ViewController::AppearanceEvent::kDidAppear && isFirstTabList(screen)) openSplashLinkLater();
    std::shared_ptr<QKLStatisticManager> live = statistics_;
    if (!live || dynamic_cast<NavigationController*>(&screen) || dynamic_cast<AlertController*>(&screen) ||
        dynamic_cast<PhotoBrowser*>(&screen)) {
      return;
    }
    std::string name = ShellLinkPresenter::classNameOf(screen);
    if (event == ViewController::AppearanceEvent::kWillAppear) live->pageWillAppear(name);
    if (event == ViewController::AppearanceEvent::kWillDisappear) {
      live->pageWillDisappear(name, screen.title().empty() ? std::nullopt : std::optional<std::string>(screen.title()));
    }
  });
}

bool AppDelegate::isFirstTabList(const ViewController& screen) const {
  auto* tabs = window_ ? dynamic_cast<MainTabBarController*>(window_->rootViewController().get()) : nullptr;
  if (!tabs || tabs->viewControllers().empty()) return false;
  auto* first = dynamic_cast<NavigationController*>(tabs->viewControllers().front().get());
  return first && !first->viewControllers().empty() && first->viewControllers().front().get() == &screen;
}

void AppDelegate::openSplashLinkLater() {
  std::weak_ptr<bool> alive = alive_;
  MainQueue::current()->post([this, alive] {
    if (alive.expired() || !splash_) return;
    // Taken once: the tap on the splash left it for the first tab.
    std::shared_ptr<ZXSplashInfo> tapped = splash_->needJumpSplashInfo();
    splash_->setNeedJumpSplashInfo(nullptr);
    if (!tapped || tapped->jumpUrl().value_or("").empty()) return;
    const std::string url = *tapped->jumpUrl();
    navigator_->openURL(appendingQueryEntry(url, "navigationButtonsHidden", "1"));
    if (statistics_) statistics_->eventWithJumpUrl(url, {{"name", "闪屏入口"}});
  });
}

void AppDelegate::resumeTasks() {
  const auto& tasks = core_->tasks();
  if (tasks && core_->login().hasLogin()) tasks->resume();
  // One subscription at a time: the queue resumes once the user's data has loaded.
  resumeSlot_.dispose();
  std::weak_ptr<QKLTaskManager> weakTasks = tasks;
  resumeSlot_ = core_->login().loadUserData().signal().subscribeNext([weakTasks](const bool& load) {
    if (auto live = weakTasks.lock(); live && load) live->resume();
  });
}

void AppDelegate::showRootUI() {
  exchangeUISlot_.dispose();
  std::weak_ptr<bool> alive = alive_;
  exchangeUISlot_ = core_->login().exchangeUI().signal().subscribeNext([this, alive](const bool&) {
    if (alive.expired()) return;
    std::shared_ptr<MainQueue> main = MainQueue::current();
    if (main->isMainThread()) {
      showMainUI();
    } else {
      main->post([this, alive] {
        if (!alive.expired()) showMainUI();
      });
    }
  });
  if (guide_->shouldShow()) {
    // The guide comes first whoever is signed in: the stored session resumes once its first frame
    // has painted, before the other steps that wait for it, so the stores open after that frame.
    sessionResumePending_ = true;
    afterFirstFrame(
        [this] {
          if (sessionResumePending_) resumeStoredSession();
        },
        /*first=*/true);
  } else {
    resumeStoredSession();
  }
  showMainUI();
  window_->show();
}

void AppDelegate::resumeStoredSession() {
  sessionResumePending_ = false;
  if (QKLLoginManager::cookieLogin()) core_->login().loadUser();
}

void AppDelegate::showMainUI() {
  // A guide ended before its first frame painted: the screen after it is the session's.
  if (sessionResumePending_ && !guide_->shouldShow()) resumeStoredSession();
  bool signedIn = core_->login().hasLogin();
  bool splashAvailable = signedIn && splash_->getCurrentSplashInfo() != nullptr;
  RootScreen choice =
      chooseRootScreen(guide_->shouldShow(), signedIn, splashAvailable, SplashScreenViewController::hasShown());
  mainShown_ = false;
  if (choice == RootScreen::kLogin) untilMainShows_.clear();
  switch (choice) {
    case RootScreen::kGuide:
      window_->setRootViewController(registry().instantiate(kGuideScreen));
      return;
    case RootScreen::kSplash:
      window_->setRootViewController(registry().instantiate(kSplashScreen));
      return;
    case RootScreen::kMain: {
      auto tabs = registry().instantiate(kMainScreen);
      window_->setRootViewController(tabs);
      // The offer slides in over the tabs: it is made once their first frame has painted.
      std::weak_ptr<ViewController> shown = tabs;
      if (tabs) {
        afterFirstFrame([this, shown] {
          auto live = shown.lock();
          if (live && window_ && window_->rootViewController() == live) offerMobileBinding(*live);
        });
      }
      mainShown_ = true;
      std::vector<std::function<void()>> waiting = std::move(untilMainShows_);
      untilMainShows_.clear();
      for (auto& step : waiting) step();
      return;
    }
    case RootScreen::kLogin: {
      std::shared_ptr<ViewController> login;
      if (registry().contains(kLoginScreen)) login = registry().instantiate(kLoginScreen);
      if (!login) login = std::make_shared<TabPlaceholderController>(kLoginTitle);
      auto navigation = std::dynamic_pointer_cast<NavigationController>(login);
      if (!navigation) {
        navigation = std::make_shared<NavigationController>(login);
        login = navigation;
      }
      applyBarLook(*navigation);
      window_->setRootViewController(login);
      return;
    }
  }
}

void AppDelegate::offerMobileBinding(ViewController& root) {
  // The question uses up the once per version, so it is asked only for a signed-in user.
  if (!core_->storage().needShowBindingViewController()) return;
  const auto& user = core_->profile().loginUser();
  if (!user || !user->mobilePhone().value_or("").empty()) return;
  std::shared_ptr<NavigationController> navigation = registry().instantiateWithNavigationBar(kBindMobileScreen);
  auto bind = navigation ? std::dynamic_pointer_cast<QKLBindMobileController>(navigation->topViewController()) : nullptr;
  if (!bind) return;
  bind->setShowSkipButton(true);
  std::weak_ptr<NavigationController> weakNavigation = navigation;
  bind->setSkipBlock([weakNavigation] {
    if (auto live = weakNavigation.lock()) live->dismissViewController(true);
  });
  root.presentViewController(navigation, true);
}

void AppDelegate::applicationWillResignActive() {
  if (sessionUI_) sessionUI_->setActive(false);
  NotificationCenter::defaultCenter().post(kApplicationWillResignActiveNotification);
}

void AppDelegate::applicationDidBecomeActive() {
  if (sessionUI_) sessionUI_->setActive(true);
  // The account library pings on it: clock offset, record policy, renewal of a token near expiry.
  NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
}

void AppDelegate::applicationDidEnterBackground() {
  QKL_LOG_INFO("applicationDidEnterBackground");
  core_->analysis()->reportWithRequestName("DidEnterBackground", kAppEventCmdId, 0, 0);
  NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
}

void AppDelegate::applicationWillEnterForeground() {
  core_->configInfo().refresh();
  core_->pushManager()->syncPush();
  resumeTasks();
  core_->analysis()->reportWithRequestName("WillEnterForeground", kAppEventCmdId, 0, 0);
  QKL_LOG_INFO("applicationWillEnterForeground");
  // Cleared until the sync's reply sets it again.
  core_->pushManager()->pushClient()->setApplicationIconBadgeNumber(0);
  NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
  askForSystemNoticeLater();
}

void AppDelegate::applicationWillTerminate() {
  if (core_ && core_->tasks()) core_->tasks()->saveNow();
  // The statistics wait a few seconds before they are written; the process will not.
  if (core_ && core_->analysis()) core_->analysis()->save();
  NotificationCenter::defaultCenter().post(kApplicationWillTerminateNotification);
}

void AppDelegate::openURLFromBrowser(const std::string& url) {
  if (sessionResumePending_) {
    // Whether someone is signed in is known once the stored session has resumed.
    afterFirstFrame([this, url] { openURLFromBrowser(url); });
    return;
  }
  if (!core_->login().hasLogin()) return;
  std::string link = appendingQueryEntry(url, "present", "1");
  std::weak_ptr<bool> alive = alive_;
  MainQueue::current()->postAfter(std::chrono::seconds(1), [this, alive, link] {
    if (!alive.expired()) navigator_->openURL(link);
  });
}

}  // namespace qkl
