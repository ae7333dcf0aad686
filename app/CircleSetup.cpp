/*
 * Fills the service bundles that the circle's screens and feed rows work with, from the running
 * core, its circle module and the push manager. circleScreenServices() sets the models first, then
 * takes the rows from feedRowServices(), and lastly lets the topic screens share closures of both,
 * so that order matters. The push counts, the post service of the rows and the statistics are held
 * weakly; the core's stores, session and profile are raw pointers and need the core to outlive the
 * screens.
 */
#include "app/CircleSetup.h"

#include "app/NewsSetup.h"
#include "account/QKLRoleSwitchManager.h"
#include "circle/QKLCirclePostService.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/LinkNavigator.h"
#include "platform/Bundle.h"
#include "platform/ObjectStorageConfig.h"
#include "common/ThumbnailUrl.h"
#include "common/screens/FileDialogPhotoPicker.h"
#include "core/CircleModule.h"
#include "core/ClientCore.h"
#include "shell/QKLPushManager.h"
#include "shell/QKLStatisticManager.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "taskqueue/QKLUploadTask.h"
#include "transport/QKLThriftSession.h"
#include "ui/QtTextMeasurer.h"

namespace qkl {
namespace {

// "host[:port]" of an address ("http://host:port/..."), or the text itself without a scheme.
std::string authorityOf(const std::string& address) {
  std::string rest = address;
  if (const size_t scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
  return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace

std::vector<std::string> trustedFeedPhotoHosts(const ObjectStorageConfig& storage) {
  // Read from the configuration itself: the screens are wired before the thumbnail hosts are
  // installed, and a bucket's pictures live on "<bucket>.<endpoint host>".
  std::vector<std::string> hosts;
  const ImageHosts buckets = ImageHosts::fromObjectStorage(storage);
  for (const std::string& host : {buckets.avatarHost, buckets.imageHost, storage.endpoint}) {
    // Entries left empty in the configuration are skipped, so no empty host gets into the list.
    // Duplicates stay, and a port is kept as part of the host.
    if (!host.empty()) hosts.push_back(authorityOf(host));
  }
  return hosts;
}

std::shared_ptr<FeedRowServices> feedRowServices(ClientCore& core) {
  auto rows = std::make_shared<FeedRowServices>();
  QKLUserProfileManager* profile = &core.profile();
  rows->loginUserId = [profile] {
    // Asked anew at each call, so the rows follow a sign-in or a switch of user; 0 stands for
    // nobody signed in.
    auto user = profile->loginUser();
    return user ? user->userId() : int64_t{0};
  };
  rows->loginUser = [profile] { return profile->loginUser(); };
  rows->drafts = &core.drafts();
  // Without the circle module the feeds and both post actions keep their default values.
  if (auto* circle = core.module<CircleModule>()) {
    rows->feeds = circle->feeds();
    // Weak, so a row still on screen does not keep the post service alive; resending or removing
    // then does nothing.
    std::weak_ptr<QKLCirclePostService> posts = circle->posts();
    rows->resendFakeFeed = [posts](const std::string& uuid) {
      if (auto live = posts.lock()) live->resendFakeFeed(uuid);
    };
    rows->removePostFeedTask = [posts](const std::string& uuid) {
      if (auto live = posts.lock()) live->removePostFeedTask(uuid);
    };
  }
  rows->openURL = [](const std::string& url) {
    if (auto navigator = LinkNavigator::sharedNavigator()) navigator->openURL(url);
  };
  const nlohmann::json* appConfig = Bundle::mainBundle()->objectForInfoDictionaryKey("AppConfig");
  // A missing "AppConfig" entry is replaced by an empty object, since the pointer may be null and
  // the parser takes a reference.
  rows->trustedPhotoHosts =
      trustedFeedPhotoHosts(ObjectStorageConfig::fromAppConfig(appConfig ? *appConfig : nlohmann::json::object()));
  rows->stagingFolder = QKLUploadTask::stagingFolder();
  rows->measurer = std::make_shared<QtTextMeasurer>();
  return rows;
}

CircleScreenServices circleScreenServices(ClientCore& core, std::shared_ptr<QKLStatisticManager> statistics,
                                          UserDefaults* defaults, QKLAutoScrollBannerModel::Services banners) {
  CircleScreenServices services;
  CircleServices& models = services.models;
  QKLThriftSession* session = &core.session();
  models.send = [session](std::shared_ptr<ProtocolStruct> request) { return session->sendHttpRequest(std::move(request)); };
  QKLStorageManager* storage = &core.storage();
  models.userStore = [storage] { return storage->userDB(); };
  QKLUserProfileManager* profile = &core.profile();
  models.loginUser = [profile] { return profile->loginUser(); };
  if (auto* circle = core.module<CircleModule>()) {
    models.feeds = circle->feeds();
    models.posts = circle->posts();
  }
  models.tasks = core.tasks();
  models.drafts = &core.drafts();
  models.roleSwitchChannel = &core.roleSwitch().roleSwitchChannel();
  std::weak_ptr<QKLPushManager> push = core.pushManager();
  // The manager is locked when the model asks for the signal, not here; if it is gone by then, the
  // model gets a signal that never sends.
  models.myFeedCounts = [push]() -> Signal<CircleServices::Counts> {
    auto live = push.lock();
    return live ? live->remoteNoticeMyFeed().lists() : Signal<CircleServices::Counts>::never();
  };
  models.storedCount = [push](const std::string& key) -> std::shared_ptr<VQCount> {
    auto live = push.lock();
    // A missing manager, a null list and an empty list all come out as null; of a longer list only
    // the first count is used.
    auto list = live ? live->fetchUserCountWithKey(std::optional<std::string>(key)) : nullptr;
    return list && !list->empty() ? list->front() : nullptr;
  };
  models.clearCount = [push](const std::string& key) {
    auto live = push.lock();
    if (!live) return;
    // This key belongs to the feed that myFeedCounts listens to: it is sent a null list first and
    // the key after it. Any other key goes to the new-feed notices, with no list sent.
    if (key == "feed.newMyFeed") {
      live->remoteNoticeMyFeed().sendList(nullptr);
      live->remoteNoticeMyFeed().sendKey(key);
    } else {
      live->remoteNoticeNewFeed().sendKey(key);
    }
  };
  models.statistic = [](const std::string& eventId, const std::map<std::string, std::string>& attributes) {
    if (auto recorder = StatisticRecorder::shared()) recorder->event(eventId, attributes);
  };

  services.rows = feedRowServices(core);
  services.photos = std::make_shared<FileDialogPhotoPicker>();
  // A raw pointer into the push manager, unlike the weak captures above: it cannot tell when the
  // manager is gone, so the manager must outlive its use. Null when the core has none.
  services.doubleTaps = core.pushManager() ? &core.pushManager()->doubleTapTabbarChannel() : nullptr;
  std::weak_ptr<QKLStatisticManager> weakStatistics = statistics;
  services.pageEvent = [weakStatistics](const std::string& eventId) {
    if (auto live = weakStatistics.lock()) live->pageEvent(eventId, {});
  };
  services.cancelPageEvent = [weakStatistics](const std::string& eventId) {
    if (auto live = weakStatistics.lock()) live->cancelPageEvent(eventId);
  };
  services.jumpEvent = [weakStatistics](const std::string& url, const std::map<std::string, std::string>& attributes) {
    if (auto live = weakStatistics.lock()) live->eventWithJumpUrl(url, attributes);
  };
  services.makeBanner = bannerStripMaker(std::move(banners));
  // The topic screens get copies of closures made above, so this block has to stay below them:
  // services.rows is dereferenced here, and a closure copied before it was set would be empty.
  services.topics.sender = models.send;
  services.topics.storage = storage;
  services.topics.openURL = services.rows->openURL;
  services.topics.statistic = models.statistic;
  services.userDefaults = defaults;
  return services;
}

}  // namespace qkl
