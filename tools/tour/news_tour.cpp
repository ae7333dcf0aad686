// Tour entries of the news screens over the development server's demo news, asked in process:
// the visitor's home list with banners, topics and the top ten, a category, the collected list,
// an empty collected list, and the topic list.

#include <memory>

#include "TourRegistry.h"
#include "devserver/news/NewsService.h"
#include "news/QKLNewsManager.h"
#include "news/screens/NewsScreenServices.h"
#include "news/screens/NewsScreens.h"
#include "news/screens/QKLNewsListContainerController.h"
#include "news/screens/QKLNewsListController.h"
#include "news/screens/QKLTopicTableViewController.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/QtTextMeasurer.h"
#include "ui/ScreenRegistry.h"

namespace qkl::tour {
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

// The demo news of one signed-in user, each request answered at once by the news service.
struct DemoNews {
  explicit DemoNews(int64_t viewer) {
    static devserver::NewsService service([] {
      devserver::NewsService::Options options;
      options.userInfo = [](int64_t id) { return user(id); };
      options.pictureBase = "tour:";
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
      auto* strip = new Label("亲子运动会报名");
      strip->setTextFont(systemFont(20));
      strip->setTextAlignment(Qt::AlignCenter);
      strip->setTextColor(Qt::white);
      strip->setAutoFillBackground(true);
      QPalette palette = strip->palette();
      palette.setColor(QPalette::Window, QColor(0x33, 0x7F, 0xA6));
      strip->setPalette(palette);
      BannerStrip made;
      made.view = strip;
      made.fetch = [](std::function<void()> done) { done(); };
      made.count = [] { return int64_t{1}; };
      return made;
    };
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

}  // namespace
}  // namespace qkl::tour
