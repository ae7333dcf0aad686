// Tour entries of the in-app browser (a demo page from the development server's pages, and its
// error view) and of the share sheet.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QWebEngineView>
#include <memory>

#include "TourRegistry.h"
#include "devserver/web/WebPageServer.h"
#include "protocol/circle/CircleTypes.h"
#include "share/QKLCircleActivity.h"
#include "share/QKLClassCircleActivity.h"
#include "share/QKLQQActivity.h"
#include "share/QKLQzoneActivity.h"
#include "share/QKLWeChatActivity.h"
#include "share/screens/QKLActivityViewController.h"
#include "ui/NavigationController.h"
#include "web/screens/QKLWebBrowser.h"
#include "web/screens/QKLWebProfile.h"

namespace qkl::tour::web_share_tour {
namespace {

// The engine's flags and the app scheme must be in place before the application object exists.
const bool kEngineSetUp = [] {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage --no-sandbox");
  QKLWebProfile::registerSchemes();
  // The value only gives the constant an initializer, so that the lambda runs during static
  // initialization, ahead of main().
  return true;
}();

// Keeps the event loop turning until done() is true or the time is up. The condition is tested
// first, so nothing is processed if it already holds. The limit is checked between passes, so a
// slow event handler can overrun it. Nothing is returned: a caller cannot tell a timeout from
// success.
void spinUntil(const std::function<bool()>& done, int millis) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < millis) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The first call creates the server and starts it listening, so port() can be read from the
// returned reference. Later calls get the same server and port. It is never deleted and lives
// until the process ends.
devserver::WebPageServer& pages() {
  static auto* server = [] {
    auto* s = new devserver::WebPageServer;
    s->listenHttp();
    return s;
  }();
  return *server;
}

// Waits for the page, then shows its pixels in place of the engine's own surface, which the
// tour's window capture cannot read offscreen.
void showPagePixels(QKLWebBrowser& browser) {
  bool loaded = false;
  QObject::connect(browser.webView(), &QWebEngineView::loadFinished, browser.webView(), [&loaded] { loaded = true; });
  spinUntil([&] { return loaded; }, 15000);
  // A condition that is never true turns the wait into a fixed delay of 800 ms during which events
  // still run, giving the page time to paint after loading.
  spinUntil([] { return false; }, 800);
  const QPixmap pixels = browser.webView()->grab();
  // The picture shares the web view's parent, so the view's geometry can be copied as it is, and
  // that parent owns it.
  auto* picture = new QLabel(browser.webView()->parentWidget());
  picture->setPixmap(pixels);
  picture->setGeometry(browser.webView()->geometry());
  // Qt does not show a child added to a parent that is already visible, so show() is needed;
  // raise() then puts it above the web view.
  picture->show();
  picture->raise();
}

// The browser is pushed over an empty root screen, so there is something below it to return to. It
// ends up on top, which the callbacks rely on when they cast topViewController() to the browser.
std::shared_ptr<ViewController> browserOn(const std::string& url, bool navigationButtons) {
  auto browser = std::make_shared<QKLWebBrowser>(url);
  browser->setTitle("阳光实验小学");
  // The parameter says whether to show the buttons, the setter whether to hide them, hence the
  // negation.
  browser->setNavigationButtonsHidden(!navigationButtons);
  auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  nav->pushViewController(browser, false);
  return nav;
}

QKL_TOUR_ENTRY("web_browser", [] {
  // Calling pages() here starts the server before the browser is given its address.
  const std::string url = "http://127.0.0.1:" + std::to_string(pages().port()) + "/plain.html";
  return TourScene{browserOn(url, true), [](ViewController& root) {
                     auto& nav = static_cast<NavigationController&>(root);
                     showPagePixels(static_cast<QKLWebBrowser&>(*nav.topViewController()));
                   }};
});

QKL_TOUR_ENTRY("web_browser_bridge", [] {
  const std::string url = "http://127.0.0.1:" + std::to_string(pages().port()) + "/bridge.html";
  return TourScene{browserOn(url, false), [](ViewController& root) {
                     auto& nav = static_cast<NavigationController&>(root);
                     showPagePixels(static_cast<QKLWebBrowser&>(*nav.topViewController()));
                   }};
});

QKL_TOUR_ENTRY("web_browser_error", [] {
  // Names under .invalid are reserved and never resolve, so the load fails with or without a
  // network.
  return TourScene{browserOn("http://qkl-no-such-host.invalid/", false), [](ViewController& root) {
                     auto& nav = static_cast<NavigationController&>(root);
                     auto& browser = static_cast<QKLWebBrowser&>(*nav.topViewController());
                     // Waits for the error view instead of the page, for at most 15 seconds. No
                     // pixels are copied, since the error view is what the scene is about.
                     spinUntil([&] { return !browser.errorViews().empty(); }, 15000);
                   }};
});

// A screen that keeps the sheet it shows.
class ShareDemoScreen : public ViewController {
 public:
  ShareDemoScreen() { setTitle("活动详情"); }
  void loadView() override {
    auto* root = new QLabel(QStringLiteral("秋季运动会\n周五上午九点，学校操场"));
    root->setAlignment(Qt::AlignCenter);
    root->setStyleSheet(QStringLiteral("background: white; font-size: 18px; color: #333;"));
    setView(root);
  }
  // Must run once the screen is inside a navigation controller, whose view is used unchecked.
  // Presenting there and not in the screen's own view lets the sheet cover the navigation bar too.
  // The share carries only a title, and the sheet is stored in the member because the local
  // pointers end with this call.
  void present() {
    auto share = std::make_shared<QKLShare>();
    share->setTitle(std::string("秋季运动会"));
    std::vector<std::shared_ptr<QKLSNSShareActivity>> targets = {
        std::make_shared<QKLWeChatActivity>(), std::make_shared<QKLCircleActivity>(), std::make_shared<QKLQQActivity>(),
        std::make_shared<QKLQzoneActivity>()};
    sheet_ = std::make_shared<QKLActivityViewController>(std::vector<std::shared_ptr<qkl::ProtocolStruct>>{share},
                                                         targets);
    sheet_->presentInView(navigationController()->view());
  }

 private:
  std::shared_ptr<QKLActivityViewController> sheet_;
};

QKL_TOUR_ENTRY("share_sheet", [] {
  auto screen = std::make_shared<ShareDemoScreen>();
  // The callback captures the screen itself, which keeps it alive and spares a cast from the root
  // controller.
  return TourScene{std::make_shared<NavigationController>(screen), [screen](ViewController&) {
                     screen->present();
                     // Lets events run for half a second after presenting, so the sheet can settle
                     // before the callback returns.
                     spinUntil([] { return false; }, 500);
                   }};
});

}  // namespace
}  // namespace qkl::tour::web_share_tour
