// The in-app browser against the demo pages: the bridge's handlers and who may read the
// session, the app scheme, the open-platform parameters, history, close and the error view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineView>
#include <chrono>
#include <functional>
#include <memory>

#include "common/LinkNavigator.h"
#include "common/PhotoPicker.h"
#include "common/screens/CropViewController.h"
#include "devserver/web/WebPageServer.h"
#include "ui/AlertController.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/Window.h"
#include "web/WebEnvironment.h"
#include "web/screens/QKLWebBrowser.h"
#include "web/screens/QKLWebEmptyDataView.h"
#include "web/screens/QKLWebProfile.h"
#include "web/screens/WebScreens.h"
#include "ui/EventLoop.h"

// The web engine's own library is not built with the sanitizers: under them it frees some objects
// through a base of another size and keeps a few allocations for the life of the process. Neither is
// ours to find here, so those two reports are off in this program (its own code is checked as usual).
extern "C" __attribute__((used)) const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
// Each line of the string is one pattern; a leak whose allocation stack has a matching library or
// function is left out of the report.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6WebEngineCore.so\nleak:QScroller::grabGesture\n";
}

namespace qkl {
namespace {

// The engine reads its flags once, before the application object exists: tests run as root on
// machines without a GPU.
const bool kEngineFlags = [] {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage --no-sandbox");
  // A platform the caller already chose is kept, so the tests can also run on a visible display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt WebEngine takes custom URL schemes only before the application object is made. This
  // initializer runs before main(), so the call comes early enough whichever test runs first.
  QKLWebProfile::registerSchemes();
  return true;
}();

// Null until application() makes it, and null again once EngineShutdown has deleted it.
QApplication* app = nullptr;

// Makes the application object on the first call and hands back the same one afterwards.
// QApplication keeps references to argc and argv, so both are static and outlive it.
QApplication& application() {
  static int argc = 1;
  static char name[] = "browser_test";
  static char* argv[] = {name, nullptr};
  if (app == nullptr) {
    // Sharing OpenGL contexts can only be switched on before the application object is
    // constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qkl::chooseEventLoop();
    app = new QApplication(argc, argv);
  }
  return *app;
}

// The engine shuts down with the application object. Left running into exit(), its threads
// race the library destructors that exit() runs, and now and then corrupt the heap.
class EngineShutdown : public ::testing::Environment {
 public:
  // Runs after the last test. The pointer is null when no test asked for an application, for
  // example when a filter left the browser tests out.
  void TearDown() override {
    if (app == nullptr) return;
    // Objects handed to deleteLater() are destroyed here, while the application they rely on is
    // still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete app;
    app = nullptr;
  }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. Its TearDown comes
// after each suite's TearDownTestSuite, so the page servers are gone before the application is.
const auto* const kEngineShutdown = ::testing::AddGlobalTestEnvironment(new EngineShutdown);

// With the variable unset this is an empty string, and the data paths built from it start at the
// root directory.
std::string sourceDir() { return qEnvironmentVariable("QKL_SOURCE_DIR").toStdString(); }

// Spins the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, int millis = 20000) {
  // The limit is checked only between calls of `done`. A condition that itself waits, as the one
  // in takesPointerInput does through evaluate(), can therefore run past it.
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before any event is handled, so one that already holds returns at
  // once. A condition that is false throughout turns the function into a plain delay that keeps
  // events flowing.
  while (!done()) {
    if (timer.elapsed() > millis) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The value of a script in the page, as JSON text.
QString evaluate(QKLWebBrowser& browser, const QString& script) {
  QString result;
  bool done = false;
  // The script is put inside the call to JSON.stringify, so it has to be a single expression. A
  // string comes back with its quotes, which is why expected texts below carry escaped ones, and
  // undefined comes back as empty text.
  browser.webView()->page()->runJavaScript(QStringLiteral("JSON.stringify(%1)").arg(script),
                                           [&](const QVariant& value) {
                                             result = value.toString();
                                             done = true;
                                           });
  // The engine delivers the result through the event loop, so the loop has to turn here before
  // `result` is filled.
  waitFor([&] { return done; });
  return result;
}

// Waits until the page takes pointer input. The engine drops input that reaches a page before
// its first frame is up, and no signal tells when that is: the pointer moves over the page until
// the page sees it move (a move changes nothing on the demo pages).
bool takesPointerInput(QKLWebBrowser& browser) {
  // The flag is cleared on each call, so a move seen by an earlier page or check does not count.
  // The trailing `return true` gives evaluate() something to turn into JSON.
  evaluate(browser, "(function(){window.pointerSeen = false; document.addEventListener('mousemove',"
                    " function(){window.pointerSeen = true;}, {once: true}); return true;})()");
  // The web view does not take input itself: its focus proxy, the engine's own widget, does, so
  // synthetic mouse events have to go there.
  QWidget* target = browser.webView()->focusProxy();
  if (target == nullptr) return false;
  int moves = 0;
  return waitFor([&] {
    // The x position alternates between 2 and 3, so each try is a real change of place and not a
    // repeat of the last position.
    QTest::mouseMove(target, QPoint(2 + moves++ % 2, 2));
    return evaluate(browser, "window.pointerSeen === true") == "true";
  });
}

// Clicks the element `id` as a person does (a scripted click makes a history entry that going
// back skips).
void clickElement(QKLWebBrowser& browser, const char* id) {
  // A failed ASSERT leaves only this helper; the calling test goes on and fails at its next wait
  // for a load.
  ASSERT_TRUE(takesPointerInput(browser));
  // The centre of the element is measured from the top left of the viewport, which matches the
  // widget's own coordinates while the page is shown at its normal zoom.
  const auto box = nlohmann::json::parse(
      evaluate(browser, QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                       "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                            .arg(QLatin1String(id)))
          .toStdString());
  QWidget* target = browser.webView()->focusProxy();
  ASSERT_NE(target, nullptr);
  const QPoint at(static_cast<int>(box[0].get<double>()), static_cast<int>(box[1].get<double>()));
  QTest::mouseClick(target, Qt::LeftButton, {}, at);
}

// Before the page has set its object, the `|| {}` gives an empty one. Text that does not parse
// gives a discarded value instead of an exception; contains() is false on it, so a wait simply
// polls again.
nlohmann::json answers(QKLWebBrowser& browser) {
  return nlohmann::json::parse(evaluate(browser, "window.bridgeAnswers || {}").toStdString(), nullptr, false);
}

// The two servers and the client's environment are set up once for the suite, while the window,
// navigation stack and load counter belong to a single test. A test calls open(), waits for the
// load count, then drives the page with evaluate() and reads what it recorded.
class BrowserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    application();
    https_ = new devserver::WebPageServer;
    http_ = new devserver::WebPageServer;
    const std::string data = sourceDir() + "/tests/data/";
    // The report is given only for the exact session token. The token holds '+', '/' and a space,
    // which change meaning in a query or form when not escaped, so a lost or doubled encoding
    // shows up as a refusal.
    https_->setScoreReportSource([](const std::string& token, const std::string&, const std::string& examId) {
      if (token != "tok+en/1 2") return std::make_pair(false, std::string("not this session"));
      return std::make_pair(true, "report\nexam " + examId + " of the session's pupil");
    });
    // Both listen calls return the port, and httpsPage() and httpPage() read it back from the
    // server when they build addresses.
    ASSERT_GT(https_->listenHttps(data + "account_test_server.pem", data + "account_test_server_key.pem"), 0);
    ASSERT_GT(http_->listenHttp(), 0);
    // The client is given the same certificate file the HTTPS server was started with, so that its
    // pages load.
    QFile certificate(QString::fromStdString(data + "account_test_server.pem"));
    ASSERT_TRUE(certificate.open(QIODevice::ReadOnly));
    QKLWebProfile::setTrustedCertificate(certificate.readAll());
    WebSettings settings;
    // Only the numeric address is listed. "localhost" reaches the same server with the same pages
    // but counts as another host, which lets the tests change the host and nothing else.
    settings.allowedHosts = {"127.0.0.1"};
    settings.openPlatformHosts = {"127.0.0.1"};
    // The state is built anew on each call and always has the same values; the parameter strings
    // expected further down are derived from them.
    QKLWebProfile::setEnvironment(std::make_shared<WebEnvironment>(settings, [] {
      WebClientState state;
      WebUser user;
      user.userId = 20001;
      user.nickName = "王芳";
      state.user = user;
      state.token = "tok+en/1 2";
      state.appId = "app";
      state.appKey = "key";
      state.versionCode = 310;
      state.buildNum = 42;
      state.qua = "qkl_IOS_3.1.0.42_test";
      return state;
    }));
  }
  static void TearDownTestSuite() {
    delete https_;
    delete http_;
  }

  static std::string httpsPage(const std::string& host, const std::string& path) {
    return "https://" + host + ":" + std::to_string(https_->port()) + path;
  }
  // Uses the listed host, so a page from here differs from an allowed one by its scheme alone.
  static std::string httpPage(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(http_->port()) + path;
  }

  // A browser on a navigation stack in a shown window, with its first page loaded.
  std::shared_ptr<QKLWebBrowser> open(const std::string& url, bool pushed = true) {
    auto browser = std::make_shared<QKLWebBrowser>(url);
    // Each call replaces the stack and window of the call before. A plain controller lies at the
    // bottom, so a pushed browser has something to be popped to and the stack counts two.
    root_ = std::make_shared<ViewController>();
    nav_ = std::make_shared<NavigationController>(root_);
    window_ = std::make_unique<Window>();
    window_->setRootViewController(nav_);
    window_->show();
    if (pushed) {
      nav_->pushViewController(browser, false);
    } else {
      nav_->setViewControllers({browser}, false);
    }
    // The view is asked for before webView() is used. The event loop does not run between here and
    // the connection below, so the first loadFinished cannot slip by uncounted.
    browser->view();
    loaded_ = 0;
    // The success flag is ignored, so failed loads count too. With the web view as context, the
    // connection ends when that view is destroyed.
    QObject::connect(browser->webView(), &QWebEngineView::loadFinished, browser->webView(), [this] { ++loaded_; });
    return browser;
  }
  // The count is the total since open(), not the number of further loads: a test that follows one
  // link waits for 1 and then for 2.
  bool waitForLoads(int count) { return waitFor([&] { return loaded_ >= count; }); }
  // A page restored from the history may come back without a new load.
  static bool showsPage(QKLWebBrowser& browser, const char* path) {
    return waitFor([&] { return browser.webView()->url().path() == QLatin1String(path); });
  }

  static devserver::WebPageServer* https_;
  static devserver::WebPageServer* http_;
  // Members are destroyed in reverse order, so the window goes first, then the navigation stack
  // and its bottom controller.
  std::shared_ptr<ViewController> root_;
  std::shared_ptr<NavigationController> nav_;
  std::unique_ptr<Window> window_;
  int loaded_ = 0;
};

devserver::WebPageServer* BrowserTest::https_ = nullptr;
devserver::WebPageServer* BrowserTest::http_ = nullptr;

TEST_F(BrowserTest, EveryHandlerAnswersAnAllowedHttpsPage) {
  auto browser = open(httpsPage("127.0.0.1", "/bridge.html"));
  ASSERT_TRUE(waitForLoads(1));
  // The end of the load does not mean the calls are answered, since replies come back
  // asynchronously. Eleven is the number of handlers checked below.
  ASSERT_TRUE(waitFor([&] { return answers(*browser).size() >= 11; })) << answers(*browser).dump();
  // The copy is not const on purpose: operator[] then yields null for a missing key, and the
  // comparison fails with a message instead of running into undefined behaviour.
  auto got = answers(*browser);
  EXPECT_EQ(got["getJSBridgeVersion"], (nlohmann::json{{"ret", true}, {"data", {{"version", "1.3"}}}}));
  EXPECT_EQ(got["getQUA"]["data"]["QUA"], "qkl_IOS_3.1.0.42_test");
  EXPECT_EQ(got["getUserInfo"]["data"]["userId"], 20001);
  EXPECT_EQ(got["getUserToken"]["data"]["token"], "tok+en/1 2");
  EXPECT_EQ(got["setNavigationButtonsHidden"], (nlohmann::json{{"ret", true}, {"data", ""}}));
  EXPECT_EQ(got["setNavigationBarTitle"]["ret"], true);
  // The expected answer is the two-character string, not an empty JSON array.
  EXPECT_EQ(got["supportPay"], "[]");
  EXPECT_EQ(got["wxpay"], 0);
  EXPECT_EQ(got["alipay"], 0);
  EXPECT_EQ(got["serviceBuySuccess"]["ret"], true);
  EXPECT_EQ(got["showNewsComment"], false);
  EXPECT_EQ(browser->title(), "客户端接口");
  EXPECT_FALSE(browser->toolbar()->isHidden()) << "the page showed the navigation buttons";

  // The page hears the client's calls into it.
  browser->callPageHandler("reloadComment", nullptr);
  // The call crosses to the page asynchronously, so the counter is polled. It must read exactly 1.
  EXPECT_TRUE(waitFor([&] { return evaluate(*browser, "window.pageCalls.length") == "1"; }));

  // The page's scripts cannot reach the web channel under the bridge (to take the bridge away
  // from its browser, say): only the client's own script can.
  EXPECT_EQ(evaluate(*browser, "typeof qt === 'undefined' || !qt.webChannelTransport"), "true");
  evaluate(*browser, "delete window.bridgeAnswers.getJSBridgeVersion; ask('getJSBridgeVersion')");
  EXPECT_TRUE(waitFor([&] { return answers(*browser).contains("getJSBridgeVersion"); }));
}

TEST_F(BrowserTest, TheSessionStaysFromPagesNotAllowed) {
  // The first address has the listed host without HTTPS, the second has HTTPS with a host that is
  // not listed; either difference alone is enough to be refused.
  for (const std::string& url : {httpPage("/bridge.html"), httpsPage("localhost", "/bridge.html")}) {
    auto browser = open(url);
    ASSERT_TRUE(waitForLoads(1)) << url;
    ASSERT_TRUE(waitFor([&] { return answers(*browser).size() >= 11; })) << url;
    auto got = answers(*browser);
    EXPECT_EQ(got["getUserToken"], (nlohmann::json{{"ret", false}, {"data", ""}})) << url;
    EXPECT_EQ(got["getUserInfo"], (nlohmann::json{{"ret", false}, {"data", ""}})) << url;
    // The version is still answered, which shows that the bridge works on these pages and that the
    // refusals above belong to the session handlers.
    EXPECT_EQ(got["getJSBridgeVersion"]["ret"], true) << url;
  }
}

TEST_F(BrowserTest, AFrameOfAnotherOriginInsideAnAllowedPageReachesNoBridge) {
  // The inner address can be appended as it stands because it has no query of its own.
  auto browser = open(httpsPage("127.0.0.1", "/frames.html?inner=") + httpsPage("localhost", "/intruder.html"));
  ASSERT_TRUE(waitForLoads(1));
  ASSERT_TRUE(waitFor([&] { return evaluate(*browser, "window.frameReports.length > 0") == "true"; }));
  // Time for an answer to a call the frame got through.
  waitFor([] { return false; }, 1000);
  const auto reports = nlohmann::json::parse(evaluate(*browser, "window.frameReports").toStdString());
  // The comparison covers the whole array: the frame reported once, and what it reported is that
  // it found no transport.
  EXPECT_EQ(reports, nlohmann::json::array({"no transport"}));
  const auto stray = nlohmann::json::parse(evaluate(*browser, "window.topAnswers").toStdString());
  for (const auto& answer : stray) EXPECT_NE(answer[0], 777) << "the client answered the frame's call: " << answer.dump();

  // The page itself keeps its bridge.
  evaluate(*browser, "QKLJSBridge.callHandler('getUserToken', function(a) { window.own = a; })");
  ASSERT_TRUE(waitFor([&] { return evaluate(*browser, "window.own !== undefined") == "true"; }));
  EXPECT_EQ(evaluate(*browser, "window.own.data.token"), "\"tok+en/1 2\"");
}

// Records the app links that pages open.
class RecordingNavigator : public LinkNavigator {
 public:
  void openURL(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

TEST_F(BrowserTest, AppLinksOpenScreensOnlyFromAllowedPages) {
  auto navigator = std::make_shared<RecordingNavigator>();
  // The navigator is shared by the whole process, so it is taken out again at the end and later
  // tests do not record into it.
  LinkNavigator::setSharedNavigator(navigator);
  struct Case {
    std::string page;
    const char* leave;  // how the page leaves for the app link
    bool opens;
  };
  // Each refused case changes one thing from the first one: the scheme, the host, or who starts
  // the navigation.
  const Case cases[] = {
      {httpsPage("127.0.0.1", "/plain.html"), "location.href = 'qkl://news?newsId=1'", true},
      {httpPage("/plain.html"), "location.href = 'qkl://news?newsId=1'", false},
      {httpsPage("localhost", "/plain.html"), "location.href = 'qkl://news?newsId=1'", false},
      // A server's redirect is not the page's own navigation.
      {httpsPage("127.0.0.1", "/plain.html"), "location.href = '/applink'", false},
  };
  for (const Case& c : cases) {
    navigator->opened.clear();
    auto browser = open(c.page);
    ASSERT_TRUE(waitForLoads(1)) << c.page;
    evaluate(*browser, QString::fromUtf8(c.leave));
    // A link that opens ends the wait early. For the refused cases the full 1.5 seconds pass,
    // because only time can show that nothing was opened.
    waitFor([&] { return !navigator->opened.empty(); }, 1500);
    EXPECT_EQ(navigator->opened.size(), c.opens ? 1u : 0u) << c.page << " " << c.leave;
  }
  LinkNavigator::setSharedNavigator(nullptr);
}

TEST_F(BrowserTest, TheAppSchemeServesOnlyImagesTheClientMade) {
  auto browser = open(httpsPage("127.0.0.1", "/bridge.html"));
  ASSERT_TRUE(waitForLoads(1));
  // The page asks for an image; the client answers with the address of the file it stored.
  evaluate(*browser, "selectImage()");
  QImage picture(3000, 2000, QImage::Format_RGB32);
  picture.fill(QColor(0x39, 0xb5, 0x4a));
  ASSERT_TRUE(waitFor([&] { return browser->presentedViewController() != nullptr; })) << "the source sheet";
  // The picture is handed over directly, so the source sheet, the picker and the crop screen play
  // no part in this test.
  browser->answerSelectedImage(picture);
  ASSERT_TRUE(waitFor([&] { return answers(*browser).contains("selectLocalImage"); }));
  auto reply = answers(*browser)["selectLocalImage"];
  ASSERT_EQ(reply["ret"], true) << reply.dump();
  const std::string address = reply["data"]["filePath"];
  // rfind with position 0 can only match at the start, so this tests for a prefix.
  ASSERT_EQ(address.rfind("qkl://crop_photo_", 0), 0u) << address;
  const QString storedPath = QDir(QDir::tempPath()).filePath(QString::fromStdString(address.substr(6)));
  // The longer side is brought to 1024 and the other is cut to whole pixels: 2000 * 1024 / 3000 =
  // 682.67 gives 682.
  EXPECT_EQ(QImage(storedPath).size(), QSize(1024, 682));

  evaluate(*browser, QString::fromStdString("showImage('" + address + "')"));
  EXPECT_TRUE(waitFor([&] { return answers(*browser).value("image", "") == "loaded 1024"; }))
      << answers(*browser).dump();
  // Three ways to be refused: a well-formed name under which no image was stored, a path to some
  // other file, and the stored image's own name with a further path part.
  for (const std::string& refused : {std::string("qkl://crop_photo_00000000-0000-4000-8000-000000000000.jpg"),
                                    std::string("qkl://etc/passwd"), std::string("qkl://") + address.substr(6) + "/x"}) {
    // The previous result has to go first, or the "failed" left by one address would satisfy the
    // wait for the next.
    evaluate(*browser, "delete window.bridgeAnswers.image");
    evaluate(*browser, QString::fromStdString("showImage('" + refused + "')"));
    EXPECT_TRUE(waitFor([&] { return answers(*browser).value("image", "") == "failed"; })) << refused;
  }
  // The image lies in the system's temporary directory, not in one owned by the test, so the test
  // removes it.
  QFile::remove(storedPath);
}

TEST_F(BrowserTest, AnImageThatCannotBeStoredAnswersFailure) {
  // No window, page or event loop is involved: the callback is passed in directly and the reply is
  // expected before answerSelectedImage() returns.
  auto browser = std::make_shared<QKLWebBrowser>();
  std::vector<nlohmann::json> replies;
  browser->selectLocalImage([&](const nlohmann::json& reply) { replies.push_back(reply); });
  browser->setImageDirectory(QStringLiteral("/nonexistent/qkl-web-test"));
  QImage picture(800, 600, QImage::Format_RGB32);
  picture.fill(Qt::white);
  browser->answerSelectedImage(picture);
  ASSERT_EQ(replies.size(), 1u) << "the page does not wait for a file that was never written";
  EXPECT_EQ(replies[0], (nlohmann::json{{"ret", false}, {"data", ""}}));
  // The reply above used up the pending selection, so a later cancel has nobody left to answer.
  browser->cancelSelectLocalPhoto();
  EXPECT_EQ(replies.size(), 1u) << "answered once";
}

// Hands back one picture file, as the user choosing it would; an empty size, a file that is no
// picture.
class OnePhotoPicker : public PhotoPicker {
 public:
  // A default QSize is -1 by -1 and counts as empty. It gives a file with a picture's name and
  // plain text inside, so only reading it shows that it is no picture.
  explicit OnePhotoPicker(QSize size) {
    path_ = dir_.filePath(QStringLiteral("picked.png"));
    if (size.isEmpty()) {
      QFile file(path_);
      if (file.open(QIODevice::WriteOnly)) file.write("not a picture");
      return;
    }
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(0x39, 0xb5, 0x4a));
    picture.save(path_);
  }
  // The limit is ignored and the completion runs before this returns, with the one path.
  void pickPhotos(int64_t, Completion completion) override { completion({path_.toStdString()}); }

 private:
  // The directory and the picture in it are deleted with the picker, so the path handed out holds
  // only as long as the picker lives.
  QTemporaryDir dir_;
  QString path_;
};

// Takes a pending selection through the source sheet and the picker to the crop screen.
CropViewController* cropScreenAfterPicking(QKLWebBrowser& browser) {
  AlertController* sheet = nullptr;
  waitFor([&] { return (sheet = dynamic_cast<AlertController*>(browser.presentedViewController())) != nullptr; });
  if (sheet == nullptr) return nullptr;
  sheet->performAction(0);  // "从手机相册选择"
  CropViewController* crop = nullptr;
  waitFor([&] {
    // The screen counts as presented before it has finished appearing. Waiting for isAppeared() as
    // well means that the caller acts on a screen that is fully up.
    crop = dynamic_cast<CropViewController*>(browser.presentedViewController());
    return crop != nullptr && crop->isAppeared();
  });
  return crop;
}

TEST_F(BrowserTest, APickedPhotoIsCroppedThenStoredForThePage) {
  auto browser = open(httpsPage("127.0.0.1", "/bridge.html"));
  browser->setPhotoPicker(std::make_shared<OnePhotoPicker>(QSize(3000, 2000)));
  ASSERT_TRUE(waitForLoads(1));
  evaluate(*browser, "selectImage()");
  CropViewController* crop = cropScreenAfterPicking(*browser);
  ASSERT_NE(crop, nullptr);
  EXPECT_TRUE(crop->freeCrop());
  // The turn makes the 3000 by 2000 picture 2000 by 3000, so the limit now applies to its height.
  crop->rotate();
  crop->done();
  ASSERT_TRUE(waitFor([&] { return answers(*browser).contains("selectLocalImage"); }));
  // By the time the page has its answer, the crop screen is already gone.
  EXPECT_EQ(browser->presentedViewController(), nullptr);
  auto reply = answers(*browser)["selectLocalImage"];
  ASSERT_EQ(reply["ret"], true) << reply.dump();
  const QString address = QString::fromStdString(reply["data"]["filePath"].get<std::string>());
  // The pattern is anchored at both ends, so the address can hold nothing but the scheme and the
  // generated name. The group captures the name without the scheme, ready to be joined to the
  // directory.
  static const QRegularExpression kAddress(
      "^qkl://(crop_photo_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.jpg)$");
  const QRegularExpressionMatch match = kAddress.match(address);
  ASSERT_TRUE(match.hasMatch()) << address.toStdString();
  const QString storedPath = QDir(QDir::tempPath()).filePath(match.captured(1));
  // The turned crop, fitted to 1024 on its longer side.
  EXPECT_EQ(QImage(storedPath).size(), QSize(682, 1024));
  QFile::remove(storedPath);
}

TEST_F(BrowserTest, CancellingTheCropAnswersTheLatestSelectionOnce) {
  auto browser = open(httpPage("/plain.html"));
  browser->setPhotoPicker(std::make_shared<OnePhotoPicker>(QSize(800, 600)));
  std::vector<std::string> replies;
  browser->selectLocalImage([&](const nlohmann::json& reply) { replies.push_back("first " + reply.dump()); });
  // The second request takes the place of the first while that one is still pending; only its
  // callback appears in the replies expected at the end.
  browser->selectLocalImage([&](const nlohmann::json& reply) { replies.push_back("second " + reply.dump()); });
  CropViewController* crop = cropScreenAfterPicking(*browser);
  ASSERT_NE(crop, nullptr);
  EXPECT_TRUE(replies.empty()) << "the page waits while the user crops";
  // A double tap: the screen is still there for the second tap while it closes.
  const std::shared_ptr<ViewController> closing = crop->shared_from_this();
  crop->cancel();
  crop->cancel();
  ASSERT_TRUE(waitFor([&] { return browser->presentedViewController() == nullptr && !replies.empty(); }));
  browser->cancelSelectLocalPhoto();
  // Leaves time for a late second answer to arrive before the replies are compared.
  waitFor([] { return false; }, 300);
  // The JSON library writes object keys in alphabetical order, so "data" stands before "ret".
  EXPECT_EQ(replies, (std::vector<std::string>{R"(second {"data":"","ret":false})"}));
}

TEST_F(BrowserTest, APickedFileThatIsNoPictureIsNamedAndAnswersFailure) {
  auto browser = open(httpPage("/plain.html"));
  browser->setPhotoPicker(std::make_shared<OnePhotoPicker>(QSize()));
  std::vector<nlohmann::json> replies;
  browser->selectLocalImage([&](const nlohmann::json& reply) { replies.push_back(reply); });
  AlertController* sheet = nullptr;
  ASSERT_TRUE(waitFor([&] { return (sheet = dynamic_cast<AlertController*>(browser->presentedViewController())) != nullptr; }));
  sheet->performAction(0);
  ASSERT_TRUE(waitFor([&] { return !replies.empty(); }));
  EXPECT_EQ(replies, (std::vector<nlohmann::json>{{{"ret", false}, {"data", ""}}}));
  // The source sheet has given way to an alert, which names the file without its directory.
  auto* alert = dynamic_cast<AlertController*>(browser->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "以下图片无法读取：\npicked.png");
}

TEST_F(BrowserTest, StoredImagesFitTheLargestSide) {
  // Sides are cut to whole pixels, and a picture within 1024 keeps its size instead of being
  // enlarged. For 4000 by 3 the height would be 3 * 1024 / 4000 = 0.77, which cuts to 0, so it is
  // held at 1.
  const std::pair<QSize, QSize> cases[] = {{{3000, 2000}, {1024, 682}},
                                           {{2000, 3000}, {682, 1024}},
                                           {{800, 600}, {800, 600}},
                                           {{1024, 1024}, {1024, 1024}},
                                           {{4000, 3}, {1024, 1}}};
  for (const auto& [size, stored] : cases) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The size is read from the encoded bytes decoded again, so it is that of the image actually
    // stored.
    EXPECT_EQ(QImage::fromData(QKLWebBrowser::encodeSelectedImage(picture)).size(), stored) << size.width();
  }
}

TEST_F(BrowserTest, TheOpenPlatformHostAloneGetsClientParameters) {
  // Built from the state set up for the suite. In the token '+' becomes %2B, '/' becomes %2F and
  // the space becomes %20, so it survives the query unchanged.
  const std::string expected = "appId=app&appKey=key&userId=20001&versionCode=310&buildNum=42&token=tok%2Ben%2F1%202";
  {
    auto browser = open(httpsPage("127.0.0.1", "/connect/auth?state=x"));
    ASSERT_TRUE(waitForLoads(1));
    // The page shows the query the server received. The page's own parameter stays in front and
    // the client's are joined to it with '&'.
    EXPECT_EQ(evaluate(*browser, "document.getElementById('query').textContent").toStdString(),
              "\"state=x&" + expected + "\"");
  }
  {
    auto browser = open(httpsPage("localhost", "/connect/auth?state=y"));
    ASSERT_TRUE(waitForLoads(1));
    EXPECT_EQ(evaluate(*browser, "document.getElementById('query').textContent"), "\"state=y\"");
  }
  {
    auto browser = open(httpPage("/connect/auth?state=z"));
    ASSERT_TRUE(waitForLoads(1));
    EXPECT_EQ(evaluate(*browser, "document.getElementById('query').textContent"), "\"state=z\"");
  }
}

TEST_F(BrowserTest, OnlyTopFrameNavigationsOfAllowedPagesGetClientParameters) {
  const std::string connect = httpsPage("127.0.0.1", "/connect/auth?state=");
  struct Case {
    std::string page;
    std::string state;
    bool carries;
  };
  // The target is the same allowed address in each case; only the page that starts the navigation
  // differs.
  const Case cases[] = {{httpsPage("127.0.0.1", "/plain.html"), "allowed", true},
                        {httpPage("/plain.html"), "plain", false},
                        {httpsPage("localhost", "/plain.html"), "other", false}};
  for (const Case& c : cases) {
    auto browser = open(c.page);
    ASSERT_TRUE(waitForLoads(1)) << c.page;
    evaluate(*browser, QString::fromStdString("location.href = '" + connect + c.state + "'"));
    ASSERT_TRUE(waitForLoads(2)) << c.page;
    const std::string query = evaluate(*browser, "document.getElementById('query').textContent").toStdString();
    EXPECT_EQ(query.find("token=") != std::string::npos, c.carries) << c.page << " " << query;
  }

  // A frame inside an allowed page (its address travels encoded: it has a query of its own).
  const QByteArray inner = QUrl::toPercentEncoding(QString::fromStdString(connect + "framed"));
  auto browser = open(httpsPage("127.0.0.1", "/frames.html?inner=") + inner.toStdString());
  ASSERT_TRUE(waitForLoads(1));
  // The frame's content is not read from the outer page; the server's list of requests tells what
  // was sent. The state "framed" is used by this test alone, so requests left by earlier tests do
  // not match.
  ASSERT_TRUE(waitFor([&] {
    for (const std::string& request : https_->requests()) {
      if (request.rfind("/connect/auth?state=framed", 0) == 0) return true;
    }
    return false;
  }));
  // Goes through the whole list, so a second request for the same address that did carry
  // parameters would be found too.
  for (const std::string& request : https_->requests()) {
    if (request.rfind("/connect/auth?state=framed", 0) == 0) {
      EXPECT_EQ(request, "/connect/auth?state=framed");
    }
  }
}

TEST_F(BrowserTest, ClosingOneBrowserLeavesTheOtherItsInterception) {
  auto lower = open(httpPage("/plain.html"));
  ASSERT_TRUE(waitForLoads(1));
  {
    // Made by hand, because open() would replace the stack the lower browser is on. The block ends
    // the last reference held here, so the upper browser is gone before the lower one loads again.
    auto upper = std::make_shared<QKLWebBrowser>(httpPage("/second.html"));
    nav_->pushViewController(upper, false);
    upper->view();
    nav_->popViewController(false);
  }
  lower->webView()->load(QUrl(QString::fromStdString(httpsPage("127.0.0.1", "/connect/auth"))));
  ASSERT_TRUE(waitForLoads(2));
  // This address had no query, so the parameters start it without a leading '&'.
  EXPECT_EQ(evaluate(*lower, "document.getElementById('query').textContent").toStdString(),
            "\"appId=app&appKey=key&userId=20001&versionCode=310&buildNum=42&token=tok%2Ben%2F1%202\"");
}

// Keeps the event names in the order they arrive and drops their parameters.
class RecordingStatistics : public StatisticRecorder {
 public:
  void event(const std::string& eventId, const std::map<std::string, std::string>&) override { events.push_back(eventId); }
  std::vector<std::string> events;
};

TEST_F(BrowserTest, ScoreReportAndAboutPagesRecordTheirPageEvent) {
  auto statistics = std::make_shared<RecordingStatistics>();
  StatisticRecorder::setShared(statistics);
  for (int type : {0, 1, 2}) {
    auto browser = open(httpPage("/plain.html"));
    browser->setWebType(type);
    ASSERT_TRUE(waitForLoads(1));
    // The browser was pushed before its type was set. Popping and pushing it again makes it appear
    // once more, now with the type in place.
    nav_->popViewController(false);
    nav_->pushViewController(browser, false);
  }
  StatisticRecorder::setShared(nullptr);
  // Three types give two events: type 0 records nothing, while types 1 and 2 record one each, in
  // that order.
  EXPECT_EQ(statistics->events, (std::vector<std::string>{"20801_01", "40500_01"}));
}

TEST_F(BrowserTest, RoutesMakeTheBrowserByClassName) {
  ScreenRegistry registry;
  registerWebScreens(registry);
  auto browser = registry.instantiate<QKLWebBrowser>("QKLWebBrowser");
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->hidesBottomBarWhenPushed());
  EXPECT_TRUE(browser->navigationButtonsHidden());
}

TEST_F(BrowserTest, BackWalksThePageHistoryThenLeaves) {
  auto browser = open(httpPage("/plain.html"));
  ASSERT_TRUE(waitForLoads(1));
  EXPECT_EQ(browser->navigationItem()->leftBarButtonItems().size(), 1u) << "back alone";
  // Following a link adds a history entry, and with it come the snapshot and the close item
  // checked next.
  clickElement(*browser, "next");
  ASSERT_TRUE(waitForLoads(2));
  EXPECT_EQ(browser->snapShotsArray().size(), 1u) << "one snapshot of the page left";
  ASSERT_EQ(browser->navigationItem()->leftBarButtonItems().size(), 2u);
  EXPECT_EQ(browser->navigationItem()->leftBarButtonItems()[1], browser->closeButtonItem());

  browser->goBack();
  ASSERT_TRUE(showsPage(*browser, "/plain.html"));
  // The two are the plain controller at the bottom and the browser, so going back moved within the
  // page history only.
  EXPECT_EQ(nav_->viewControllers().size(), 2u) << "still on screen";
  EXPECT_EQ(browser->navigationItem()->leftBarButtonItems().size(), 2u) << "the close item stays";
  EXPECT_EQ(browser->snapShotsArray().size(), 1u) << "only a swipe removes a snapshot";

  browser->goBack();
  // The result of the wait is not used; the check after it reports a browser that is still there.
  waitFor([&] { return nav_->viewControllers().size() == 1; }, 3000);
  EXPECT_EQ(nav_->viewControllers().size(), 1u) << "no history left: popped";
}

TEST_F(BrowserTest, BackDismissesABrowserPresentedAsTheRootOfItsStack) {
  // The stack is built here instead of by open(), because the browser has to be the root of a
  // navigation controller that is itself presented.
  root_ = std::make_shared<ViewController>();
  window_ = std::make_unique<Window>();
  window_->setRootViewController(root_);
  window_->show();
  auto browser = std::make_shared<QKLWebBrowser>(httpPage("/plain.html"));
  bool completed = false;
  browser->setDismissCompletion([&] { completed = true; });
  root_->presentViewController(std::make_shared<NavigationController>(browser), false);
  ASSERT_TRUE(waitFor([&] { return browser->isAppeared(); }));
  browser->close();
  EXPECT_NE(root_->presentedViewController(), nullptr) << "close has nothing to pop";
  // With no page history and nothing below it on the stack, going back dismisses the whole
  // presented stack.
  browser->goBack();
  ASSERT_TRUE(waitFor([&] { return root_->presentedViewController() == nullptr; }));
  // Waited for separately, since the completion need not run at the moment the presented
  // controller is cleared.
  EXPECT_TRUE(waitFor([&] { return completed; }));
}

TEST_F(BrowserTest, CloseLeavesAtOnce) {
  auto browser = open(httpPage("/plain.html"));
  ASSERT_TRUE(waitForLoads(1));
  clickElement(*browser, "next");
  ASSERT_TRUE(waitForLoads(2));
  // Runs the item's action as a tap would. There is a page to go back to, but the browser leaves
  // the stack without walking through it.
  browser->closeButtonItem()->action();
  waitFor([&] { return nav_->viewControllers().size() == 1; }, 3000);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(BrowserTest, SwipeBackGoesBackOverTheSnapshot) {
  auto browser = open(httpPage("/plain.html"));
  ASSERT_TRUE(waitForLoads(1));
  clickElement(*browser, "next");
  ASSERT_TRUE(waitForLoads(2));
  const int w = browser->webView()->parentWidget()->width();

  browser->startPopSnapshotView();
  ASSERT_TRUE(browser->isSwipingBack());
  // A quarter of the width is short of the half that decides, so letting go slides the page back
  // and keeps both the history and the snapshot.
  browser->popSnapShotViewWithPanGestureDistance(w / 4.0);
  browser->endPopSnapShotView();
  ASSERT_TRUE(waitFor([&] { return !browser->isSwipingBack(); }));
  EXPECT_EQ(browser->snapShotsArray().size(), 1u) << "short of half the width: back to the start";
  EXPECT_TRUE(browser->webView()->url().toString().endsWith("/second.html"));

  browser->startPopSnapshotView();
  // At 0.6 of the width the swipe is past the middle, so letting go completes it: the page goes
  // back and its snapshot is used up.
  browser->popSnapShotViewWithPanGestureDistance(w * 0.6);
  browser->endPopSnapShotView();
  ASSERT_TRUE(waitFor([&] { return !browser->isSwipingBack(); }));
  EXPECT_TRUE(showsPage(*browser, "/plain.html"));
  EXPECT_TRUE(browser->snapShotsArray().empty());
  // The swipe moves the web view itself, so it has to end at the origin again or the restored page
  // would be shown displaced.
  EXPECT_EQ(browser->webView()->pos(), QPoint(0, 0));
}

TEST_F(BrowserTest, AMouseDragFromTheLeftEdgeSwipesBack) {
  auto browser = open(httpPage("/plain.html"));
  ASSERT_TRUE(waitForLoads(1));
  clickElement(*browser, "next");
  ASSERT_TRUE(waitForLoads(2));
  QWidget* surface = browser->webView()->focusProxy();
  ASSERT_NE(surface, nullptr);
  const int w = browser->webView()->width();

  // A drag that starts beyond the edge zone scrolls nothing back.
  QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(51, 300));
  QTest::mouseMove(surface, QPoint(51 + w * 0.7, 300));
  EXPECT_FALSE(browser->isSwipingBack());
  QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(51 + w * 0.7, 300));

  // Position 50 still belongs to the edge zone and 51 above does not. Both drags cover 0.7 of the
  // width, more than the half a swipe needs, so the starting point alone decides.
  QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(50, 300));
  QTest::mouseMove(surface, QPoint(50 + w * 0.7, 300));
  EXPECT_TRUE(browser->isSwipingBack());
  QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(50 + w * 0.7, 300));
  ASSERT_TRUE(waitFor([&] { return !browser->isSwipingBack(); }));
  EXPECT_TRUE(showsPage(*browser, "/plain.html"));
}

TEST_F(BrowserTest, AFirstPageWithoutNetworkShowsTheErrorViewAndRefreshReloads) {
  // The ".invalid" domain is reserved and does not resolve, so the load fails the same way with or
  // without a network.
  auto browser = open("http://qkl-no-such-host.invalid/");
  ASSERT_TRUE(waitFor([&] { return !browser->errorViews().empty(); }));
  // The list is copied, so views[0] still means the first error view after the browser has
  // replaced its own.
  auto views = browser->errorViews();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]->infoLabel()->text(), QStringLiteral("加载失败"));
  views[0]->refresh();
  ASSERT_TRUE(waitFor([&] { return browser->errorViews().size() == 1 && browser->errorViews()[0] != views[0]; }))
      << "the refreshed load failed again and added a view of its own";

  auto other = open(httpPage("/plain.html"));
  ASSERT_TRUE(waitForLoads(1));
  EXPECT_TRUE(other->errorViews().empty());
  EXPECT_FALSE(QKLWebBrowser::isOfflineError(-3)) << "a cancelled load shows nothing";
}

TEST_F(BrowserTest, AnAllowedPageFetchesFromItsOwnHostWithTheSessionToken) {
  // The score report page posts the token it got through the bridge to its own host and shows
  // the answer: the certificate accepted for the page holds for the page's own requests.
  auto browser = open(httpsPage("127.0.0.1", "/project/report.php?examId=7&userId=1"));
  ASSERT_TRUE(waitForLoads(1));
  // The wait ends on success and on failure alike; the checks after it tell which one it was.
  ASSERT_TRUE(waitFor([&] { return evaluate(*browser, "window.reportState") != "\"loading\""; }));
  // The report source returns two lines, "report" and the exam line, and the page shows the
  // second. The exam number comes from the address, while the pupil is the one the token belongs
  // to, whatever userId the address names.
  EXPECT_EQ(evaluate(*browser, "document.getElementById('report').textContent"), "\"exam 7 of the session's pupil\"");
  EXPECT_EQ(evaluate(*browser, "window.reportState"), "\"shown\"");
}

}  // namespace
}  // namespace qkl
