/*
 * Runs the whole client in this process against a message server on this machine and checks which
 * screen, request or record follows a start, a sign-in, a link or a page. The fixture makes a
 * folder, stored defaults, a main queue and a server for the test; launch() builds the program
 * over them, signIn() logs in over HTTP, and exchangeUI() rebuilds the root screen for the new
 * state. Folder and defaults outlive the program object, so a second launch() within a test is a
 * restart on what the first one stored. The client's work waits on the Qt event loop, so a test
 * must run it through settle or qWaitFor before it looks at a result. The last tests need no
 * client: they check the photo host rule and the window life cycle by themselves.
 */
#include <algorithm>
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/CoreTesting.h"
#include "core/NoticesModule.h"
#include "MessageServer.h"
#include "account/screens/QKLBindMobileController.h"
#include "common/screens/StatusOverlay.h"
#include "app/AppDelegate.h"
#include "app/CircleSetup.h"
#include "app/DesktopLifeCycle.h"
#include "app/LazyAudioOutput.h"
#include "app/LazyXmppStream.h"
#include "app/ProgramModule.h"
#include "app/WebSetup.h"
#include "app/WebUnavailableController.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QNTipView.h"
#include "common/screens/ViewTips.h"
#include "devserver/notices/NoticesService.h"
#include "devserver/shell/SplashService.h"
#include "common/FeedPhotoPolicy.h"
#include "foundation/Clock.h"
#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "platform/AnalyticsClient.h"
#include "platform/Bundle.h"
#include "platform/ObjectStorageConfig.h"
#include "platform/FakePushClient.h"
#include "shell/QKLPushManager.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/vz/VzTypes.h"
#include "session/QKLCookie.h"
#include "session/QKLLoginManager.h"
#include "shell/QKLConfigInfoManager.h"
#include "shell/QKLGuideManager.h"
#include "shell/QKLSchemeNavigator.h"
#include "shell/QNAnalysisManager.h"
#include "share/QKLShareManager.h"
#include "notices/QKLSystemNoticeManager.h"
#include "shell/SplashScreenManager.h"
#include "shell/screens/MainTabBarController.h"
#include "shell/screens/QKLEmptyPluginController.h"
#include "shell/screens/QKLGuidePageContentController.h"
#include "shell/screens/QKLGuidePageViewController.h"
#include "shell/screens/ShellLinkPresenter.h"
#include "shell/screens/SplashScreenViewController.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/ImageLoader.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/NavigationBar.h"
#include "ui/QtMainQueue.h"
#include "ui/TabBar.h"
#include "ui/ScreenRegistry.h"
#include "ui/Window.h"
#include "web/WebBrowserShared.h"
#include "web/WebEnvironment.h"
#include "ui/UiTestSupport.h"  // from tests/

namespace qkl {
namespace {

// As the program does before its application object exists: pages can then open.
[[maybe_unused]] const bool kWebEnginePrepared = [] {
  // Runs during static initialisation, ahead of main and so ahead of the application object a
  // fixture makes. The constant exists just to force this call, which is why it is marked as
  // possibly unused.
  prepareWebEngine();
  return true;
}();

// Keeps what the tests assert on, event ids and page views, and drops the rest. Begun and ended
// pages share one list in order of arrival, so opening and leaving a page "A" reads as "+A", "-A".
class NullAnalytics : public AnalyticsClient {
 public:
  void start(const std::string&, const std::string&, const std::string&) override {}
  void event(const std::string& id, const std::optional<Attributes>&, std::optional<int64_t>,
             std::optional<int64_t>) override {
    events.push_back(id);
  }
  void beginEvent(const std::string&, const std::optional<std::string>&) override {}
  void endEvent(const std::string&, const std::optional<std::string>&) override {}
  void beginLogPageView(const std::string& page) override { pages.push_back("+" + page); }
  void endLogPageView(const std::string& page) override { pages.push_back("-" + page); }
  std::vector<std::string> events;
  std::vector<std::string> pages;
};

// Answers each download with the same fixed bytes, so the splash tests need no image host. The
// requested addresses are kept because the test checks how the client rewrote them.
class InstantLoader : public SplashImageLoader {
 public:
  void download(const std::string& url, std::function<void(std::optional<std::string>)> done) override {
    urls.push_back(url);
    // The answer goes through the main queue, so the caller gets it when the event loop runs, as
    // with a network download, and not from inside its own call.
    MainQueue::current()->post([done] { done(std::string("picture")); });
  }
  std::vector<std::string> urls;
};

// A news screen of this test: takes the values of its route.
class TestNewsController : public ViewController, public RouteTarget {
 public:
  // Values under other names, such as the userId of a link, are ignored. std::get throws if the
  // route did not parse newsId as a 64-bit integer, so a wrongly typed route value fails the test
  // loudly.
  void setRouteValue(const std::string& name, const RouteValue& value) override {
    if (name == "newsId") newsId = std::get<int64_t>(value);
  }
  // Stays 0 when the route brought no newsId, which is why the links in these tests use other
  // numbers.
  int64_t newsId = 0;
};

// Owns everything a start of the client touches outside itself. Tests set up the fixture's state
// first and then call launch(), since the options are read there once per start.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs and successive tests out of each
    // other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("qkl_app_test_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run skips TearDown, and its process id can come round again; its leftovers would
    // make a first start look like a later one.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The queue that was current is handed back here and must be kept, as TearDown puts it in
    // place again.
    previousMain_ = MainQueue::setCurrent(main_);
    Bundle::resetMainBundle();
    defaults_ = std::make_shared<UserDefaults>(dir_ / "defaults.json");
    devserver::MessageServer::Options options;
    options.bodyKey = devserver::MessageServer::bodyKeyFromBundle().value_or("");
    // Called on the server's threads while the test thread counts requests, hence the lock here
    // and in requested().
    options.onRequest = [this](const std::string& name) {
      std::lock_guard lock(requestsMutex_);
      requests_.push_back(name);
    };
    server_ = std::make_unique<devserver::MessageServer>(options);
    server_->addService(splashService_.asService());
    // The port is known only once the server listens, so launch() can build the server address
    // only after this has succeeded.
    ASSERT_GT(server_->listen(), 0);
  }

  // Takes things down from the user to the used: the client goes while its server and main queue
  // still exist, the event loop then runs what its end left queued, and only after that do the
  // server, the queue and the folder go.
  void TearDown() override {
    delegate_.reset();
    test::settle();
    server_->stop();
    MainQueue::setCurrent(previousMain_);
    std::filesystem::remove_all(dir_);
  }

  // `settle`: lets the event loop run until the start's work is done (its first frame painted).
  void launch(bool settle = true) {
    // Options are built afresh for each start, while the objects they point to belong to the
    // fixture. That is how a second start finds the same defaults, and how a test can read the
    // analytics and downloads of both.
    AppDelegate::Options options;
    ::qkl::test::useTestFolder(options.environment, dir_, defaults_);
    options.environment.serverAddresses = std::vector<std::string>{"http://127.0.0.1:" + std::to_string(server_->port())};
    options.environment.makeAccountLibrary = [] { return nullptr; };
    options.environment.makePushClient = [] { return std::make_shared<FakePushClient>(); };
    options.dataFolder = dir_;
    options.userDefaults = defaults_;
    options.splashLoader = splashLoader_;
    options.analytics = analytics_;
    // Addresses meant for other programs are written down instead of opened, so a test can also
    // prove that nothing has left the client yet.
    options.openExternal = [this](const std::string& url) { opened_.push_back(url); };
    options.fullVersion = "1.0.1";
    options.webModule = webModule_;
    // The old client must be gone before the new one is built. Without this line the assignment
    // below would construct the second client while the first still held the stores of the same
    // folder.
    delegate_.reset();
    delegate_ = std::make_unique<AppDelegate>(std::move(options));
    // A failed ASSERT in a helper returns from the helper alone; the test that called it goes on.
    ASSERT_TRUE(delegate_->didFinishLaunching());
    if (settle) test::settle();
  }

  // Records the version launch() reports, "1.0.1", as the one whose guide has been seen. It must
  // run before launch(), and the two strings must change together or every test that relies on it
  // starts in the guide.
  void skipGuide() { defaults_->setString("1.0.1", QKLGuideManager::kVersionKey); }

  // Logs in through the client's own session, which leaves a cookie but does not change the
  // screen. Tests that need the tabs call exchangeUI() afterwards.
  void signIn(const std::string& name = "teacher_wang") {
    auto request = std::make_shared<QKLLoginReq>();
    request->setUserName(name);
    request->setPassword("demo123");
    bool done = false;
    // An error also ends the wait, so a refused login fails at once on the hasLogin check below
    // instead of using up the 20 seconds.
    delegate_->core().session().sendHttpRequest(request).subscribe(
        [](const auto&) {}, [&](const Error&) { done = true; }, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(delegate_->core().login().hasLogin());
    delegate_->core().storage().setUserDB(userStore_);
  }

  // Has the login manager choose the root screen again from the current state: the tabs, the
  // splash or the login flow. Pointers taken from root() or top() earlier may dangle after it.
  void exchangeUI() {
    delegate_->core().login().rebuildInterface();
    test::settle();
  }

  // How many requests named `name` the server has had.
  size_t requested(const std::string& name) {
    std::lock_guard lock(requestsMutex_);
    return static_cast<size_t>(std::count(requests_.begin(), requests_.end(), name));
  }

  // Both return bare pointers into the window's screens, good until the screen is replaced or
  // closed; tests ask again after anything that may change it.
  ViewController* root() { return delegate_->window().rootViewController().get(); }
  ViewController* top() { return delegate_->window().topViewController(); }

  // Members are destroyed in reverse order, so the application object comes first here to outlive
  // every Qt object below, and the client comes last to go before all it uses.
  test::ApplicationScope app_;
  std::shared_ptr<QtMainQueue> main_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previousMain_;
  std::filesystem::path dir_;
  std::shared_ptr<UserDefaults> defaults_;
  devserver::SplashService splashService_;
  std::unique_ptr<devserver::MessageServer> server_;
  // Built on a reference to the server, so it is declared after it and destroyed before it.
  std::unique_ptr<devserver::NoticesService> notices_;  // by the tests that need it
  std::shared_ptr<NullAnalytics> analytics_ = std::make_shared<NullAnalytics>();
  std::shared_ptr<InstantLoader> splashLoader_ = std::make_shared<InstantLoader>();
  std::shared_ptr<FakeKeyValueStore> userStore_ = FakeKeyValueStore::create("user");
  std::vector<std::string> opened_;
  // Guards requests_, which the server's threads append to while the test thread counts.
  std::mutex requestsMutex_;
  std::vector<std::string> requests_;  // by the server's threads
  // Empty unless a test sets it, and read by launch(), so a change takes effect with the next
  // start.
  std::filesystem::path webModule_;
  std::unique_ptr<AppDelegate> delegate_;
};

// Tells whether a library whose path contains `name` is mapped into this process. Matching a part
// of the path makes the folder and the version suffix irrelevant: "libstrophe" also finds
// "/usr/lib/libstrophe.so.0".
bool libraryLoaded(const char* name) {
  struct Search {
    const char* name;
    bool found = false;
  } search{name};
  // The C interface takes a plain function, so the lambda captures nothing and gets its state
  // through the data pointer.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && std::strstr(info->dlpi_name, s->name)) s->found = true;
        // Zero lets the walk go on to the next library; any other value would end it. Going on
        // after a match is harmless, since found is never set back.
        return 0;
      },
      &search);
  return search.found;
}

// Runs before any test here opens a page, plays a voice or makes a chat stream.
TEST_F(AppTest, AStartLoadsNeitherTheWebEngineTheMediaPlayerNorTheXmppLibraryUntilTheyAreUsed) {
  skipGuide();
  launch();
  signIn();
  exchangeUI();
  ASSERT_TRUE(dynamic_cast<MainTabBarController*>(root()));
  // A library loaded once can stay in the process, so these three checks depend on test order: a
  // test run earlier that opened a page, played a voice or made a stream would fail them.
  EXPECT_FALSE(libraryLoaded("libQt6WebEngineCore")) << "start-up loaded the web engine";
  EXPECT_FALSE(libraryLoaded("libQt6Multimedia")) << "start-up loaded the media player";
  EXPECT_FALSE(libraryLoaded("libstrophe")) << "start-up loaded the XMPP library";

  // Nothing has to answer at this address. The test looks at the class of the screen that opens,
  // not at its content.
  delegate_->navigator().openURL("https://127.0.0.1:9/page.html");
  ASSERT_TRUE(QTest::qWaitFor([&] { return ShellLinkPresenter::classNameOf(*top()) == "QKLWebBrowser"; }, 30000));
  EXPECT_TRUE(libraryLoaded("libQt6WebEngineCore"));
  // The route table's browser comes from the same module.
  EXPECT_EQ(ShellLinkPresenter::classNameOf(*ScreenRegistry::shared().instantiate("QKLWebBrowser")), "QKLWebBrowser");

  Error error;
  LazyAudioOutput audio;
  // The missing file is intended: trying to open it is enough to load the player, and the
  // cannot-open code shows the answer came from the player and not from a failure to load it,
  // which gives kAudioOutputErrorNoDevice.
  EXPECT_FALSE(audio.openFile(dir_ / "missing.amr", &error));
  EXPECT_EQ(error.code, kAudioOutputErrorCannotOpen) << "the media player's own answer: " << error.reason;
  EXPECT_TRUE(libraryLoaded("libQt6Multimedia"));

  // Making the stream is enough to load the library; no connection is attempted by the test.
  EXPECT_TRUE(LazyXmppStream::factory()(XmppStream::Events{}));
  EXPECT_TRUE(libraryLoaded("libstrophe"));
}

// Picture views load web pictures through the loader the start installs, kept in the data
// folder; it goes with the program.
TEST_F(AppTest, TheStartInstallsThePictureLoaderInTheDataFolder) {
  skipGuide();
  launch();
  auto loader = ImageLoader::shared();
  ASSERT_TRUE(loader) << "no picture loader: every web picture of the program fails";
  const std::string kept = loader->diskPath("http://127.0.0.1:9/a.jpg").string();
  // rfind with start position 0 can match only at the beginning, so this is a test for a prefix: 0
  // if the path lies in the folder, npos if not.
  EXPECT_EQ(kept.rfind((dir_ / "Caches" / "Images").string(), 0), 0u) << kept;
  delegate_.reset();
  EXPECT_FALSE(ImageLoader::shared());
}

// The start gives the bars the client's look, and the status overlay its own: the "hud_" images
// over a clear mask that keeps taps from the screen for at least a second.
TEST_F(AppTest, TheStartGivesTheBarsAndTheStatusOverlayTheirLook) {
  skipGuide();
  launch();
  signIn();
  exchangeUI();
  auto* tabs = dynamic_cast<MainTabBarController*>(root());
  ASSERT_TRUE(tabs);
  auto* messages = dynamic_cast<NavigationController*>(tabs->viewControllers()[0].get());
  ASSERT_TRUE(messages);
  EXPECT_EQ(messages->navigationBar()->titleTextColor(), QColor(0x22, 0x22, 0x22));
  EXPECT_EQ(messages->navigationBar()->tintColor(), QColor(0x39, 0xb5, 0x4a));

  QWidget* windowWidget = &delegate_->window();
  // The events below go to the window, so the middle of the second tab is converted from the tab
  // bar's coordinates to the window's.
  const QPoint secondTab = tabs->tabBar()->mapTo(windowWidget, tabs->tabBar()->rectForItem(1).center());
  // Sends press and release to the native window, letting Qt find the widget on top at that point.
  // A click sent straight to the tab bar would bypass the overlay and prove nothing about the
  // mask.
  auto tap = [&] {
    test::mouse(windowWidget->windowHandle(), QEvent::MouseButtonPress, secondTab, Qt::LeftButton, Qt::LeftButton);
    // On release the button that changed is the left one while none is held any more, so the two
    // button arguments differ here.
    test::mouse(windowWidget->windowHandle(), QEvent::MouseButtonRelease, secondTab, Qt::NoButton, Qt::LeftButton);
    test::settle();
  };
  ASSERT_EQ(tabs->selectedIndex(), 0);
  StatusOverlay::showError("错");
  ProgressOverlay* overlay = ProgressOverlay::current();
  ASSERT_TRUE(overlay && overlay->parentWidget());
  EXPECT_EQ(overlay->imageName(), "hud_error");
  // QColor stores its channels as integers by default, so the alpha read back is compared with a
  // tolerance.
  EXPECT_NEAR(overlay->look().background.alphaF(), 0.75, 0.01);
  EXPECT_EQ(overlay->geometry(), overlay->parentWidget()->rect()) << "a mask over the whole screen";
  tap();
  EXPECT_EQ(tabs->selectedIndex(), 0) << "the tap went through the mask";
  // Half of the one-second minimum: late enough to catch an overlay that goes too soon, early
  // enough not to race with its regular end.
  QTest::qWait(500);
  EXPECT_EQ(ProgressOverlay::current(), overlay) << "a one-character error shows for a second at least";
  ASSERT_TRUE(QTest::qWaitFor([] { return ProgressOverlay::current() == nullptr; }, 20000));
  test::settle();
  // The control for the first tap: the same point now does switch tabs, so the earlier tap was
  // stopped by the mask and did not simply miss.
  tap();
  EXPECT_EQ(tabs->selectedIndex(), 1) << "without the overlay the same tap switches tabs";

  StatusOverlay::showSuccess("好");
  ASSERT_TRUE(ProgressOverlay::current());
  EXPECT_EQ(ProgressOverlay::current()->imageName(), "hud_success");
  // Closes the second overlay at once, so it does not lie over whatever runs next.
  StatusOverlay::dismiss();
}

TEST_F(AppTest, ThePushTokenIsAskedForOnlyOnceTheFirstFrameIsPainted) {
  // Without settling, the event loop has not run since the start, so no frame can have been
  // painted when the first count is taken.
  launch(false);
  auto push = std::dynamic_pointer_cast<FakePushClient>(delegate_->core().pushManager()->pushClient());
  ASSERT_TRUE(push);
  auto asked = [&] {
    std::vector<std::string> calls = push->calls();
    return std::count(calls.begin(), calls.end(), "system");
  };
  EXPECT_EQ(asked(), 0) << "asked before the window painted";
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked() > 0; }, 20000));
  // One more run of the loop gives a second, unwanted request the chance to show before the count
  // is compared with exactly 1.
  test::settle();
  EXPECT_EQ(asked(), 1);
  EXPECT_TRUE(delegate_->core().pushManager()->deviceToken());
}

TEST_F(AppTest, APageWhoseModuleCannotLoadSaysWhyOnItsScreen) {
  std::filesystem::create_directories(dir_);
  // Exists and has the right extension, but its text is no library format, so the dynamic loader
  // refuses it.
  std::ofstream(dir_ / "broken.so") << "not a library";
  // Looks up which file the function qVersion was loaded from, the Qt core library. That gives a
  // path to a library that certainly loads yet lacks the browser's entry point.
  Dl_info core{};
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&qVersion), &core));
  // Three different ways to fail: no file, a file that is no library, and a library without the
  // entry. Each must end in its own reason, not in a crash or an empty screen.
  const struct {
    std::filesystem::path module;
    const char* reason;  // a part of the reason shown
  } cases[] = {
      {dir_ / "missing.so", "missing"},
      {dir_ / "broken.so", "broken.so"},
      {core.dli_fname, "qkl_web_browser_module"},  // a library, but not the browser's
  };
  skipGuide();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module.string());
    // Set before launch() because the module path is handed over with the options; each round is a
    // full restart of the client.
    webModule_ = c.module;
    launch();
    signIn();
    exchangeUI();
    delegate_->navigator().openURL("https://127.0.0.1:9/page.html");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<WebUnavailableController*>(top()) != nullptr; }, 20000));
    auto* standIn = dynamic_cast<WebUnavailableController*>(top());
    EXPECT_THAT(standIn->reason(), ::testing::HasSubstr(c.reason));
    auto* reason = standIn->view()->findChild<QLabel*>(QStringLiteral("reason"));
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->text().toStdString(), standIn->reason());
    EXPECT_TRUE(dynamic_cast<WebUnavailableController*>(ScreenRegistry::shared().instantiate("QKLWebBrowser").get()));

    Error error;
    // The same bad path is given to the audio module directly. The error is about the device and
    // not about the file, since loading fails before voice.amr is looked at.
    LazyAudioOutput audio(std::make_shared<ProgramModule>(c.module, LazyAudioOutput::kEntry));
    EXPECT_FALSE(audio.openFile(dir_ / "voice.amr", &error));
    EXPECT_EQ(error.code, kAudioOutputErrorNoDevice);
    EXPECT_THAT(error.reason, ::testing::HasSubstr(c.module.filename().string()));

    // A module that cannot load yields an empty stream from the factory, so callers have to check
    // the result before using it.
    EXPECT_FALSE(LazyXmppStream::factory(std::make_shared<ProgramModule>(c.module, LazyXmppStream::kEntry))({}))
        << "the chat connects as against an unreachable server";
  }
}

TEST_F(AppTest, FirstStartShowsTheGuideWhoseEndLeadsToTheLoginFlow) {
  launch();
  // An exact comparison with mode 0700: a single permission for the group or others would fail it.
  EXPECT_TRUE(std::filesystem::status(dir_).permissions() == std::filesystem::perms::owner_all);
  auto* guide = dynamic_cast<QKLGuidePageViewController*>(root());
  ASSERT_TRUE(guide);
  EXPECT_FALSE(guide->turnBack());
  EXPECT_FALSE(guide->currentPage()->inButton()->isVisible());
  // The guide has three pages: from the first, two turns succeed and the third is refused. The
  // enter button shows on the last page only, so it is hidden before the turns and visible after.
  ASSERT_TRUE(guide->turnForward());
  ASSERT_TRUE(guide->turnForward());
  EXPECT_FALSE(guide->turnForward());
  Button* enter = guide->currentPage()->inButton();
  ASSERT_TRUE(enter->isVisible());
  QTest::mouseClick(enter, Qt::LeftButton);
  test::settle();
  // The sign-in flow, made by its class name.
  ASSERT_TRUE(dynamic_cast<NavigationController*>(root()));
  EXPECT_EQ(ShellLinkPresenter::classNameOf(*top()), "QKLLoginController");
  // Page views under class names; the navigation container is no page.
  EXPECT_THAT(analytics_->pages, ::testing::IsSupersetOf({"+QKLGuidePageViewController", "-QKLGuidePageViewController",
                                                          "+QKLLoginController"}));
  // Counting the container would report one more page for each screen shown inside it.
  EXPECT_THAT(analytics_->pages, ::testing::Not(::testing::Contains("+NavigationController")));

  // Leaving the foreground tells the media code, which stops its voices.
  int resigned = 0;
  Disposable observer = NotificationCenter::defaultCenter().addObserver(kApplicationWillResignActiveNotification,
                                                                        [&](const Notification&) { ++resigned; });
  delegate_->applicationWillResignActive();
  // Stops observing before the second launch below, so the count belongs to this one call.
  observer.dispose();
  EXPECT_EQ(resigned, 1);

  // The next start goes straight to the sign-in screen.
  launch();
  EXPECT_EQ(ShellLinkPresenter::classNameOf(*top()), "QKLLoginController");
}

// Behind the guide nothing stored is shown: the stores open, and an earlier run's session resumes,
// once the first frame has painted; the guide's end then leads to the tabs.
TEST_F(AppTest, AStartBehindTheGuideResumesTheStoredSessionAfterItsFirstFrame) {
  {
    // The inner block closes the store again before the start; the client has to open this same
    // store itself, and a handle left open here would be in its way.
    auto loginInfo = KeyValueStore::openAt(dir_ / "Library", QKLStorageManager::kLoginInfoDBName);
    ASSERT_TRUE(loginInfo);
    auto user = std::make_shared<QKLUserInfo>();
    user->setUserId(7);
    user->setAccountId(70);
    user->setRole(0);
    loginInfo->put(QKLStorageManager::kLoginHistorysKey, std::vector<std::shared_ptr<QKLUserInfo>>{user});
    auto cookie = std::make_shared<QKLCookie>();
    cookie->setUserId(7);
    cookie->setToken("t");
    // Measured on the client's clock and one hour ahead, so the session is still valid when the
    // start reads it.
    cookie->setExpiredDate(Clock::current().now() + std::chrono::hours(1));
    loginInfo->put(QKLStorageManager::kCookiesKey, std::vector<std::shared_ptr<QKLCookie>>{cookie});
  }
  launch(false);
  auto* guide = dynamic_cast<QKLGuidePageViewController*>(root());
  ASSERT_TRUE(guide);
  EXPECT_FALSE(delegate_->core().login().hasLogin());
  // Nothing holds the store open yet: it opens here.
  EXPECT_TRUE(KeyValueStore::openAt(dir_ / "Library", QKLStorageManager::kLoginInfoDBName))
      << "the login-info store was opened before the first frame";
  // The wait is what runs the event loop: the first frame paints, the store opens, and the cookie
  // stored above for user 7 becomes the session.
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate_->core().login().hasLogin(); }, 20000));
  EXPECT_EQ(delegate_->core().login().cookie()->userId(), 7);
  // Resuming the session must not replace the guide under the user; the way on is the button of
  // its last page.
  EXPECT_EQ(root(), guide);
  // turnForward returns false on the last page, so the loop ends where the enter button is,
  // however many pages there are.
  while (guide->turnForward()) {
  }
  QTest::mouseClick(guide->currentPage()->inButton(), Qt::LeftButton);
  test::settle();
  EXPECT_TRUE(dynamic_cast<MainTabBarController*>(root()));
}

// A signed-in start builds the tab it shows and no other (the others are built when chosen), and
// the messages tab asks for its rows once its first frame has painted.
TEST_F(AppTest, ASignedInStartBuildsTheShownTabAloneAndAsksForItsRowsAfterItsFirstFrame) {
  skipGuide();
  launch();
  signIn();
  // The sign-in screen keeps the history the next start resumes from; the request alone does not.
  auto user = std::make_shared<QKLUserInfo>();
  // Taken from the live cookie so that the history entry and the session name the same user.
  user->setUserId(delegate_->core().login().cookie()->userId());
  user->setRole(1);
  delegate_->core().login().setLoginHistorys({user});
  // The first start may have sent this request already, so the second is judged by the increase
  // and not by the total.
  const size_t checksBefore = requested("CheckConfigUpdateReq");
  launch(false);  // started again on that session
  auto* tabs = dynamic_cast<MainTabBarController*>(root());
  ASSERT_TRUE(tabs);
  EXPECT_FALSE(dynamic_cast<QKLBindMobileController*>(top())) << "the binding offer was made before the first frame";
  // Before the first frame the user turns out to have no mobile number: the offer, made after
  // that frame, asks for one.
  const auto& restored = delegate_->core().profile().loginUser();
  // Works on a copy with the number emptied and then sets it as the login user, which leaves the
  // object the profile handed out unchanged. With nothing restored, a blank user does the same
  // job.
  auto unbound = restored ? std::make_shared<QKLUserInfo>(*restored) : std::make_shared<QKLUserInfo>();
  unbound->setMobilePhone("");
  delegate_->core().profile().setLoginUser(unbound);
  // Gives the first screen inside a tab's navigation container, which is where the content is; the
  // container itself would say nothing about the content's view. An index past the last tab
  // throws.
  auto tab = [&](size_t index) {
    auto* navigation = dynamic_cast<NavigationController*>(tabs->viewControllers().at(index).get());
    return navigation ? navigation->viewControllers().front() : nullptr;
  };
  ASSERT_EQ(tabs->viewControllers().size(), 4u);
  // isViewLoaded asks without building. Calling view() here would create the very view whose
  // absence is checked below.
  EXPECT_TRUE(tab(0)->isViewLoaded());
  for (size_t index = 1; index < 4; ++index) EXPECT_FALSE(tab(index)->isViewLoaded()) << "tab " << index;
  // Without the event loop no frame paints: a request made before it would reach the server meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(requested("GetMainPluginListReq"), 0u) << "the rows were asked for before the first frame";
  EXPECT_EQ(requested("CheckConfigUpdateReq"), checksBefore) << "the session's configuration check went out before the first frame";
  ASSERT_TRUE(QTest::qWaitFor([&] { return requested("GetMainPluginListReq") > 0; }, 20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return requested("CheckConfigUpdateReq") > checksBefore; }, 20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<QKLBindMobileController*>(top()) != nullptr; }, 20000))
      << "the binding is offered once the tabs have painted";

  tabs->setSelectedIndex(1);
  test::settle();
  EXPECT_TRUE(tab(1)->isViewLoaded());
}

// A system notice that comes while the start's guide (or the splash) shows waits for the tabs it
// leads to: presented over the guide, it would go with it.
TEST_F(AppTest, ASystemNoticeThatArrivesOverTheGuideShowsOverTheTabsItLeadsTo) {
  // The service is added to a server that already listens, but before the launch, so it is in
  // place for the client's first request.
  notices_ = std::make_unique<devserver::NoticesService>(*server_, devserver::NoticesService::Options{});
  server_->addService(notices_->asService());
  // skipGuide() is left out on purpose, which makes the guide the root screen.
  launch();
  auto* guide = dynamic_cast<QKLGuidePageViewController*>(root());
  ASSERT_TRUE(guide);
  signIn("parent_li");
  delegate_->core().profile().setLoginUser(server_->userInfo(20011));

  // The notice comes while the guide shows: it is recorded as seen, and waits.
  auto* module = delegate_->core().module<NoticesModule>();
  ASSERT_TRUE(module && module->systemNotices());
  module->systemNotices()->getSystemNotice();
  auto common = delegate_->core().storage().commonDB();
  ASSERT_TRUE(common);
  // The entry under "1" is the mark that the notice was taken in. Without waiting for it, the
  // missing alert below could just mean that the reply had not come yet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return common->getValue("1").has_value(); }, 20000));
  test::settle();
  EXPECT_EQ(root(), guide);
  EXPECT_FALSE(dynamic_cast<AlertController*>(top()));

  while (guide->turnForward()) {
  }
  QTest::mouseClick(guide->currentPage()->inButton(), Qt::LeftButton);
  test::settle();
  ASSERT_TRUE(dynamic_cast<MainTabBarController*>(root()));
  auto* alert = dynamic_cast<AlertController*>(top());
  ASSERT_TRUE(alert) << "the notice was lost with the guide";
  EXPECT_EQ(alert->alertTitle(), "系统通知");
  // Exactly one request: the alert over the tabs is the notice that was held back, not the result
  // of asking again.
  EXPECT_EQ(requested("GetSystemNoticeReq"), 1u);
}

TEST_F(AppTest, ASignedInStartShowsTheSplashWhoseSkipLeadsToTheTabs) {
  skipGuide();
  launch();
  // The stand-in replaces the article screen the program registered at launch.
  ScreenRegistry::shared().add<TestNewsController>("QKLNewsController");
  signIn();
  auto now = static_cast<int64_t>(std::time(nullptr));
  // A picture of the resizing image host: downloaded at the screen's size.
  auto splash = devserver::SplashService::demoList("http://qkl-images.localhost:8082/splash/1.jpg");
  // Starting a minute ago makes the entry current now. It is changed before setList so that the
  // service hands out the adjusted entry.
  splash[0]->setStartTime(now - 60);
  splashService_.setList(splash);
  bool fetched = false;
  delegate_->splash().fectchSplashScreenInfo().subscribe([](const bool&) {}, [&](const Error&) { fetched = true; },
                                                         [&] { fetched = true; });
  // Both conditions are needed: the request ends, also on error, possibly before the picture is
  // there and the splash counts as current.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fetched && delegate_->splash().getCurrentSplashInfo(); }, 20000));
  ASSERT_FALSE(splashLoader_->urls.empty());
  EXPECT_EQ(splashLoader_->urls.front(),
            "http://qkl-images.localhost:8082/splash/1.jpg@667h_375w_1e_1c_1o_100Q_1x.jpg");

  exchangeUI();
  auto* screen = dynamic_cast<SplashScreenViewController*>(root());
  ASSERT_TRUE(screen);
  ASSERT_TRUE(screen->skipButton()->isVisible());
  EXPECT_EQ(screen->skipButton()->title(), "5s跳过");
  // Takes one step of the countdown by hand, so 5 becomes 4 without waiting a second.
  screen->countDown();
  EXPECT_EQ(screen->skipButton()->title(), "4s跳过");
  QTest::mouseClick(screen->skipButton(), Qt::LeftButton);
  test::settle();
  auto* tabs = dynamic_cast<MainTabBarController*>(root());
  ASSERT_TRUE(tabs);
  // The splash's picture lies over the tabs and fades out.
  QPointer<QWidget> fade = delegate_->window().findChild<QWidget*>(SplashScreenViewController::kFadeName);
  ASSERT_TRUE(fade);
  EXPECT_TRUE(fade->isVisible());
  // QPointer turns null when the widget is destroyed, so this waits for the fading picture to be
  // deleted and not just hidden.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fade.isNull(); }, 20000));
  EXPECT_EQ(tabs->viewControllers().size(), 4u);

  // Shown once per run: the next rebuild goes to the tabs.
  exchangeUI();
  EXPECT_TRUE(dynamic_cast<MainTabBarController*>(root()));

  // A tap on a picture with a link leaves the splash for the first tab and ends the screen; one
  // without a link does nothing.
  int dismissed = 0;
  // A second screen that is never put in the window, with a counter as its dismissal callback, so
  // that a tap can be tested apart from the switch to the tabs.
  auto tapped = std::make_shared<SplashScreenViewController>(delegate_->splash(), [&] { ++dismissed; });
  // Asking for the view builds it, which comes before the screen's splash info is read.
  tapped->view();
  ASSERT_TRUE(tapped->splashInfo());
  // First the case without a link: the tap neither ends the screen nor leaves a link behind.
  tapped->splashInfo()->unsetJumpUrl();
  tapped->jump();
  EXPECT_EQ(dismissed, 0);
  EXPECT_FALSE(delegate_->splash().needJumpSplashInfo());
  // With a link the tap opens nothing itself. It stores the splash entry for the first tab and
  // calls the dismissal once.
  tapped->splashInfo()->setJumpUrl(std::string("qkl://news?newsId=1"));
  tapped->jump();
  EXPECT_EQ(dismissed, 1);
  ASSERT_TRUE(delegate_->splash().needJumpSplashInfo());
  EXPECT_EQ(delegate_->splash().needJumpSplashInfo()->splashId(), 1);

  // The first tab's list, on screen, opens the link left for it once, with the splash's entry event.
  analytics_->events.clear();
  exchangeUI();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<TestNewsController*>(top()) != nullptr; }, 20000));
  // The 1 comes from "newsId=1" in the link stored above, so the link travelled through the splash
  // manager and the route.
  EXPECT_EQ(dynamic_cast<TestNewsController*>(top())->newsId, 1);
  // Opening the link also clears it; otherwise every later rebuild would open the news again.
  EXPECT_FALSE(delegate_->splash().needJumpSplashInfo());
  EXPECT_THAT(analytics_->events, ::testing::Contains("news_detail_page_entry"));
}

TEST_F(AppTest, LinksOpenTheirRouteTheUpdatePageOrAskBeforeLeaving) {
  skipGuide();
  launch();
  ScreenRegistry::shared().add<TestNewsController>("QKLNewsController");
  // Signed out, a link from outside opens nothing.
  delegate_->openURLFromBrowser("qkl://news?newsId=5");
  // Something that must not happen cannot be waited for, so the test allows a fixed time for a
  // wrongly opened screen to appear.
  QTest::qWait(1200);
  EXPECT_FALSE(dynamic_cast<TestNewsController*>(top()));

  signIn();
  exchangeUI();
  ASSERT_TRUE(dynamic_cast<MainTabBarController*>(root()));
  // The second value shows that a further parameter does not get in the way: the screen is offered
  // both and keeps newsId, 5.
  delegate_->openURLFromBrowser("qkl://news?newsId=5&userId=9");
  ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<TestNewsController*>(top()) != nullptr; }, 20000));
  auto* news = dynamic_cast<TestNewsController*>(top());
  EXPECT_EQ(news->newsId, 5);
  ASSERT_EQ(news->navigationItem()->leftBarButtonItems().size(), 1u);
  EXPECT_EQ(news->navigationItem()->leftBarButtonItems()[0]->title, "关闭");
  // Calls the button's action directly, without a click; the wait below covers the time the screen
  // takes to close.
  news->navigationItem()->leftBarButtonItems()[0]->action();
  test::settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<TestNewsController*>(top()) == nullptr; }, 20000));

  delegate_->navigator().openURL("qkl://nosuchroute");
  test::settle();
  // A route the client does not know leads to a page that offers an update, instead of being
  // dropped silently.
  auto* update = dynamic_cast<QKLEmptyPluginController*>(top());
  ASSERT_TRUE(update);
  QNTipView* tip = tipView(update->view());
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->actionButton()->title(), "立即更新");

  delegate_->navigator().openURL("tel:10086");
  ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<AlertController*>(top()) != nullptr; }, 20000));
  // Checked while the question is still on screen: the address must not leave the client before
  // the user agrees.
  EXPECT_TRUE(opened_.empty());
  auto* alert = dynamic_cast<AlertController*>(top());
  // Actions count from 0, so this is the second one, which goes ahead with the call.
  alert->performAction(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !opened_.empty(); }, 20000));
  EXPECT_EQ(opened_[0], "tel:10086");
}

TEST_F(AppTest, TheBrowserSharingAndStatisticsFollowTheRunningClient) {
  skipGuide();
  launch();
  std::shared_ptr<WebEnvironment> web = WebBrowserShared::environment();
  EXPECT_EQ(web->settings().allowedHosts, std::vector<std::string>{"127.0.0.1"}) << "hosts from the configuration";
  EXPECT_FALSE(web->state().user);
  ASSERT_TRUE(QKLShareManager::sharedInstance());
  EXPECT_EQ(QKLShareManager::sharedInstance()->sharedTitle(), std::optional<std::string>("QKL 家校沟通"));

  signIn();
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(20001);
  delegate_->core().profile().setLoginUser(user);
  // `web` was fetched before the sign-in, so finding the user here shows that state() follows the
  // running client and is not a snapshot.
  ASSERT_TRUE(web->state().user) << "the browser reads the signed-in user";
  const int64_t userId = web->state().user->userId;
  EXPECT_EQ(userId, 20001);

  // Leaving and returning are request-statistics markers of the signed-in user.
  auto markers = [&] {
    std::vector<std::string> names;
    for (const std::string& bytes : delegate_->core().analysis()->records(userId)) {
      auto record = std::make_shared<VZNetRecord>();
      record->decode(bytes);
      std::string name = record->requestName().value_or("");
      if (record->cmdId() == 75 && name.find("Foreground") != std::string::npos) names.push_back(name);
      if (record->cmdId() == 75 && name.find("Background") != std::string::npos) names.push_back(name);
    }
    return names;
  };
  // Returning clears the icon badge at once; the count sync's reply sets it again.
  const std::shared_ptr<PushClient>& push = delegate_->core().pushManager()->pushClient();
  push->setApplicationIconBadgeNumber(4);
  delegate_->applicationDidEnterBackground();
  delegate_->applicationWillEnterForeground();
  // Checked without running the event loop in between, so the reply that sets the badge again
  // cannot have been handled yet.
  EXPECT_EQ(push->applicationIconBadgeNumber(), 0);
  // Waits for both markers before comparing, so the comparison is about their order and not about
  // timing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return markers().size() == 2; }, 20000));
  EXPECT_EQ(markers(), (std::vector<std::string>{"DidEnterBackground", "WillEnterForeground"}));

  // The shared browser environment outlives the client, so it must give an empty state from here
  // on instead of reaching into an object that is gone.
  delegate_.reset();
  EXPECT_FALSE(QKLShareManager::sharedInstance());
  EXPECT_FALSE(WebBrowserShared::environment()->state().user) << "no view of a client that is gone";
}

// The service's invalid-session answer reaches the person as the re-login alert, whose button
// signs out to the login screen.
TEST_F(AppTest, AnInvalidSessionShowsTheReloginAlertWhoseButtonSignsOut) {
  skipGuide();
  launch();
  signIn();
  exchangeUI();
  ASSERT_TRUE(dynamic_cast<MainTabBarController*>(root()));
  // Prepares the invalid-session result before the request that should receive it; the refresh on
  // the next line is that request.
  server_->injectFault(devserver::MessageServer::Fault::result(devserver::MessageServer::kSessionInvalid, ""));
  delegate_->core().configInfo().refresh();
  auto alert = [&] { return dynamic_cast<AlertController*>(top()); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return alert() != nullptr; }, 20000));
  EXPECT_EQ(alert()->alertTitle(), "请重新登录");
  alert()->performAction(0);
  // The sign-out and the new root screen do not come in one step, so all three are waited for
  // together. The null check on top() guards the moment when the window has no screen, and must
  // stand before the name is read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate_->core().login().hasLogin() && top() != nullptr &&
                                           ShellLinkPresenter::classNameOf(*top()) == "QKLLoginController"; },
                              5000));
}

// After an update the first main screen of a user without a mobile number offers the binding,
// with a skip that closes it; the next rebuild in the same version does not.
TEST_F(AppTest, TheBindMobileScreenComesOncePerVersionToAUserWithoutANumber) {
  skipGuide();
  launch();
  signIn();
  // Just an id is set: the absent mobile number is what makes the offer appear.
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(20001);
  delegate_->core().profile().setLoginUser(user);
  exchangeUI();
  ASSERT_TRUE(dynamic_cast<MainTabBarController*>(root()));
  auto* bind = dynamic_cast<QKLBindMobileController*>(top());
  ASSERT_TRUE(bind);
  EXPECT_TRUE(bind->showSkipButton());
  ASSERT_EQ(bind->navigationItem()->rightBarButtonItems().size(), 1u);
  EXPECT_EQ(bind->navigationItem()->rightBarButtonItems()[0]->title, "跳过");
  // Skipping closes the offer but not the tabs beneath it, as the root check shows.
  bind->navigationItem()->rightBarButtonItems()[0]->action();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<QKLBindMobileController*>(top()) == nullptr; }, 20000));
  EXPECT_TRUE(dynamic_cast<MainTabBarController*>(root()));

  // The user still has no number, so it is the record of the version that keeps the offer away
  // this time.
  exchangeUI();
  EXPECT_FALSE(dynamic_cast<QKLBindMobileController*>(top())) << "once per version";
}

// Posts show the pictures of the configured storage's buckets, also when the storage runs on this
// machine (as the demo's does); other local addresses stay refused.
TEST(CirclePhotoHostsTest, TheStoragesBucketsAndEndpointAreTrustedAndNothingElseLocal) {
  ObjectStorageConfig storage;
  storage.endpoint = "http://localhost:8082";
  storage.imageBucket = "qkl-images";
  storage.avatarBucket = "qkl-avatars";
  const std::vector<std::string> hosts = trustedFeedPhotoHosts(storage);
  struct Case {
    const char* url;
    bool shown;
  };
  for (const Case& c : {Case{"http://qkl-images.localhost:8082/circle_0.jpg", true},
                        Case{"http://qkl-avatars.localhost:8082/a.png", true},
                        Case{"http://localhost:8082/qkl-images/circle_0.jpg", true},
                        Case{"http://other.localhost:8082/circle_0.jpg", false},
                        Case{"http://qkl-images.localhost:9000/circle_0.jpg", false},
                        Case{"http://127.0.0.1:8082/circle_0.jpg", false},
                        Case{"https://pictures.example.com/circle_0.jpg", true}}) {
    EXPECT_EQ(feedPhotoUrlAllowed(c.url, hosts, {}, false), c.shown) << c.url;
  }
  // Without a configured storage no host is added, so an empty endpoint cannot turn into a
  // wildcard.
  EXPECT_TRUE(trustedFeedPhotoHosts(ObjectStorageConfig{}).empty());
}

// The phone life cycle read off a desktop window, step by step from a launch that is over and a
// window on screen: each case's moves and the steps they run, in order.
TEST(DesktopLifeCycleTest, WindowStatesAndFocusMapOntoThePhoneLifeCycle) {
  test::ApplicationScope app;
  struct Case {
    const char* name;
    std::vector<std::string> moves;
    std::vector<std::string> steps;
  };
  // Going away while active takes two steps, resign and then background, and coming back takes
  // foreground and then active if the focus is there. In "hidden and shown" the focus is never
  // lost, so show alone runs both; in "minimised and restored with the focus" the blur means
  // active has to wait for the focus move.
  const Case cases[] = {
      {"focus makes it active", {"focus"}, {"active"}},
      {"focus lost and back", {"focus", "blur", "focus"}, {"active", "resign", "active"}},
      {"minimised while active", {"focus", "minimise"}, {"active", "resign", "background"}},
      {"minimised and restored with the focus",
       {"focus", "minimise", "blur", "restore", "focus"},
       {"active", "resign", "background", "foreground", "active"}},
      {"restored before the focus returns", {"minimise", "restore"}, {"background", "foreground"}},
      {"focus on a minimised window waits for its restore",
       {"minimise", "focus", "restore"},
       {"background", "foreground", "active"}},
      {"hidden and shown", {"focus", "hide", "show"}, {"active", "resign", "background", "foreground", "active"}},
      {"a second minimise is no second background", {"minimise", "hide"}, {"background"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Window, step list and handlers are made anew per case and before the cycle, which refers to
    // them and so has to be destroyed first.
    QWidget window;
    window.show();
    std::vector<std::string> steps;
    DesktopLifeCycle::Handlers handlers;
    handlers.willResignActive = [&] { steps.push_back("resign"); };
    handlers.didEnterBackground = [&] { steps.push_back("background"); };
    handlers.willEnterForeground = [&] { steps.push_back("foreground"); };
    handlers.didBecomeActive = [&] { steps.push_back("active"); };
    // With followFocus off, the focus moves by setFocused alone, so the result does not depend on
    // whether the desktop really gives the window the focus.
    DesktopLifeCycle cycle(window, handlers, /*followFocus=*/false);
    cycle.start();
    EXPECT_EQ(cycle.state(), DesktopLifeCycle::State::kInactive) << "no focus yet";
    for (const std::string& move : c.moves) {
      if (move == "focus") cycle.setFocused(true);
      if (move == "blur") cycle.setFocused(false);
      if (move == "minimise") window.showMinimized();
      if (move == "restore") window.showNormal();
      if (move == "hide") window.hide();
      if (move == "show") window.show();
      // Window state changes arrive as events, so the loop runs after each move; otherwise two
      // moves could merge and a step be missed.
      test::settle();
    }
    EXPECT_EQ(steps, c.steps);
  }
}

// Nothing becomes active while the launch runs: the first activation comes after it.
TEST(DesktopLifeCycleTest, ActiveOnlyOnceTheLaunchIsOver) {
  test::ApplicationScope app;
  QWidget window;
  window.show();
  int active = 0;
  DesktopLifeCycle::Handlers handlers;
  handlers.didBecomeActive = [&] { ++active; };
  DesktopLifeCycle cycle(window, handlers, /*followFocus=*/false);
  // The focus comes before start(), when it may only be remembered: the count stays 0 here, and
  // start() then delivers the one activation.
  cycle.setFocused(true);
  EXPECT_EQ(active, 0);
  cycle.start();
  EXPECT_EQ(active, 1);
  EXPECT_EQ(cycle.state(), DesktopLifeCycle::State::kActive);
}

}  // namespace
}  // namespace qkl
