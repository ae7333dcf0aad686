// Tour entries of the news screens over the development server's demo news, asked in process:
// the visitor's home list with banners, topics and the top ten, a category, the collected list,
// an empty collected list, and the topic list; the article over the development server's
// article page with its comment bar and share sheet, a deleted article, all comments (newest,
// hot, empty) and asking the editors.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QWebEngineView>
#include <memory>

#include "TourBannerStrip.h"
#include "TourRegistry.h"
#include "devserver/news/NewsService.h"
#include "devserver/web/WebPageServer.h"
#include "news/QKLNewsManager.h"
#include "news/screens/NewsScreenServices.h"
#include "news/screens/NewsScreens.h"
#include "news/screens/NewsCommentBar.h"
#include "news/screens/QKLCommentController.h"
#include "news/screens/QKLNewsCommentController.h"
#include "news/screens/QKLNewsController.h"
#include "news/screens/QKLNewsFeedbackController.h"
#include "news/screens/QKLNewsListContainerController.h"
#include "news/screens/QKLNewsListController.h"
#include "news/screens/QKLTopicTableViewController.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "protocol/news/NewsTypes.h"
#include "share/QKLCircleActivity.h"
#include "share/QKLQQActivity.h"
#include "share/QKLQzoneActivity.h"
#include "share/QKLWeChatActivity.h"
#include "share/screens/QKLActivityViewController.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/QtTextMeasurer.h"
#include "ui/ScreenRegistry.h"
#include "ui/TextView.h"
#include "web/screens/QKLWebBrowser.h"
#include "web/screens/WebScreens.h"

namespace qkl::tour::news_tour {
namespace {

constexpr int64_t kTeacher = 20001;
constexpr int64_t kParent = 20011;
constexpr int64_t kVisitor = 20031;

std::shared_ptr<QKLUserInfo> user(int64_t userId) {
  auto me = std::make_shared<QKLUserInfo>();
  me->setUserId(userId);
  me->setRole(userId == kVisitor ? 7 : (userId == kParent ? 0 : 1));
  me->setNickName(userId == kVisitor ? "赵访客" : "王老师");
  return me;
}

devserver::WebPageServer& articlePages() {
  static auto* server = [] {
    auto* s = new devserver::WebPageServer;
    s->listenHttp();
    return s;
  }();
  return *server;
}

void spin(const std::function<bool()>& done, int millis) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < millis) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The demo news of one signed-in user, each request answered at once by the news service.
struct DemoNews {
  explicit DemoNews(int64_t viewer) {
    static devserver::NewsService service([] {
      devserver::NewsService::Options options;
      options.userInfo = [](int64_t id) { return user(id); };
      options.pictureBase = "tour:";
      options.articlePage = "http://127.0.0.1:" + std::to_string(articlePages().port()) + "/news/article.html";
      return options;
    }());
    NewsServices& model = services.model;
    model.sender = [viewer](std::shared_ptr<ProtocolStruct> request) {
      auto reply = service.asService()(request->command(), request->encode(), viewer);
      if (!reply || reply->code != 0) {
        return Signal<std::shared_ptr<ProtocolStruct>>::error(
            Error{kAppErrorDomain, reply ? reply->code : -1, reply ? reply->message : "", {}});
      }
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply->body);
    };
    std::shared_ptr<QKLUserInfo> me = user(viewer);
    model.loginUser = [me] { return me; };
    model.hub = std::make_shared<QKLNewsManager>();
    services.measurer = std::make_shared<QtTextMeasurer>();
    services.makeBanner = [](uint64_t, std::function<void(const std::string&)>) {
      return tourBannerStrip("亲子运动会报名", QColor(0x33, 0x7F, 0xA6));
    };
    services.presentShare = [](std::shared_ptr<QKLShare> item, bool classCircle, QWidget* host,
                               std::function<void(const std::string&)>) -> std::shared_ptr<void> {
      // The tour has no session for the class circle: its target shows as the moments target does.
      std::vector<std::shared_ptr<QKLSNSShareActivity>> targets = {
          std::make_shared<QKLWeChatActivity>(), std::make_shared<QKLCircleActivity>(), std::make_shared<QKLQQActivity>(),
          std::make_shared<QKLQzoneActivity>()};
      auto sheet = std::make_shared<QKLActivityViewController>(std::vector<std::shared_ptr<ProtocolStruct>>{item}, targets);
      sheet->presentInView(host);
      return sheet;
    };
    registerWebScreens(registry);
    registerNewsScreens(registry, services);
    services.screens = &registry;
  }

  NewsScreenServices services;
  ScreenRegistry registry;
};

DemoNews& demo(int64_t viewer) {
  static std::map<int64_t, std::unique_ptr<DemoNews>> made;
  auto& slot = made[viewer];
  if (!slot) slot = std::make_unique<DemoNews>(viewer);
  return *slot;
}

TourScene newsScene(std::shared_ptr<ViewController> screen) {
  return TourScene{std::make_shared<NavigationController>(std::move(screen)), {}};
}

QKL_TOUR_ENTRY("news_visitor_home", [] {
  auto screen = std::make_shared<QKLNewsListContainerController>(demo(kVisitor).services);
  screen->setHideRightNavigationItems(true);
  return newsScene(screen);
});

QKL_TOUR_ENTRY("news_category", [] {
  auto screen = std::make_shared<QKLNewsListContainerController>(demo(kTeacher).services);
  screen->setCategoryId(1);
  return newsScene(screen);
});

QKL_TOUR_ENTRY("news_collected", [] {
  auto screen = std::make_shared<QKLNewsListController>(demo(kVisitor).services);
  screen->setIsCollected(true);
  screen->setTitle("我的收藏");
  return newsScene(screen);
});

QKL_TOUR_ENTRY("news_collected_empty", [] {
  auto screen = std::make_shared<QKLNewsListController>(demo(kParent).services);
  screen->setIsCollected(true);
  screen->setTitle("我的收藏");
  return newsScene(screen);
});

QKL_TOUR_ENTRY("news_topic_list", [] {
  return newsScene(std::make_shared<QKLTopicTableViewController>(demo(kTeacher).services));
});

// Waits for the article's page, then shows its pixels in place of the engine's own surface,
// which the tour's window capture cannot read offscreen.
void showArticlePage(QKLNewsController& article) {
  spin([&] { return article.browser() != nullptr; }, 5000);
  auto* browser = dynamic_cast<QKLWebBrowser*>(article.browser());
  if (!browser || !browser->webView()) return;
  bool loaded = false;
  QObject::connect(browser->webView(), &QWebEngineView::loadFinished, browser->webView(), [&loaded] { loaded = true; });
  spin([&] { return loaded; }, 15000);
  spin([] { return false; }, 800);
  const QPixmap pixels = browser->webView()->grab();
  auto* picture = new QLabel(browser->webView()->parentWidget());
  picture->setPixmap(pixels);
  picture->setGeometry(browser->webView()->geometry());
  picture->show();
  picture->raise();
}

std::shared_ptr<QKLNews> articleRecord(int64_t id, const std::string& title) {
  auto news = std::make_shared<QKLNews>();
  news->setNewsId(id);
  news->setTitle(title);
  return news;
}

QKL_TOUR_ENTRY("news_article", [] {
  auto screen = std::make_shared<QKLNewsController>(demo(kTeacher).services);
  screen->setRouteValue("newsId", RouteValue(int64_t{1}));
  screen->setRouteValue("newsTitle", RouteValue(std::string("家庭教育第1讲：如何与孩子沟通")));
  return TourScene{newsScene(screen).root, [screen](ViewController&) {
                     showArticlePage(*screen);
                     screen->commentBar()->textView()->setText("说得很好，受益匪浅！");
                   }};
});

QKL_TOUR_ENTRY("news_article_share", [] {
  auto screen = std::make_shared<QKLNewsController>(demo(kVisitor).services);
  screen->setNews(articleRecord(2, "家庭教育第2讲：如何与孩子沟通"));
  return TourScene{newsScene(screen).root, [screen](ViewController&) {
                     showArticlePage(*screen);
                     screen->share();
                     spin([] { return false; }, 600);
                   }};
});

QKL_TOUR_ENTRY("news_article_deleted", [] {
  auto screen = std::make_shared<QKLNewsController>(demo(kTeacher).services);
  screen->setNews(articleRecord(10341, "已下线的文章"));
  return newsScene(screen);
});

std::shared_ptr<QKLCommentController> allComments(int64_t viewer, int64_t newsId) {
  auto screen = std::make_shared<QKLCommentController>(demo(viewer).services);
  screen->setNews(articleRecord(newsId, "家庭教育"));
  return screen;
}

QKL_TOUR_ENTRY("news_comments_newest", [] { return newsScene(allComments(kTeacher, 1)); });

QKL_TOUR_ENTRY("news_comments_hot", [] {
  auto screen = allComments(kParent, 1);
  return TourScene{newsScene(screen).root, [screen](ViewController&) { screen->scope(screen->scopeHot()); }};
});

QKL_TOUR_ENTRY("news_comments_empty", [] { return newsScene(allComments(kVisitor, 4)); });

QKL_TOUR_ENTRY("news_ask_editor", [] {
  auto screen = std::make_shared<QKLNewsFeedbackController>(demo(kParent).services);
  return TourScene{newsScene(screen).root, [screen](ViewController&) {
                     screen->textView()->insertTextAtCursor(QStringLiteral("孩子写作业拖拉怎么办？"));
                   }};
});

}  // namespace
}  // namespace qkl::tour::news_tour
