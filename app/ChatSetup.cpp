/*
 * Fills the bundle of services that the messages tab works with, mostly as small closures over the
 * running core. Nothing is fetched while wiring: the closures ask their manager when a screen
 * calls them. Objects that may go away earlier are held weakly and answer with an empty result
 * once gone, while the session, stores, channels and profile are raw pointers that rely on the
 * core staying alive. What comes from the chat, reports and address book modules is set only when
 * the core has that module.
 */
#include "app/ChatSetup.h"

#include "account/QKLRoleSwitchManager.h"
#include "addressbook/AddressBookManager.h"
#include "app/NewsSetup.h"
#include "channels/QKLChannelCenter.h"
#include "chat/SessionCountSource.h"
#include "common/LinkNavigator.h"
#include "config/InfoPlist.h"
#include "core/AddressBookModule.h"
#include "core/ChatModule.h"
#include "core/ClientCore.h"
#include "core/ReportsModule.h"
#include "im/StropheImClient.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/zx/ZxTypes.h"
#include "reports/QKLBehaveRecordManager.h"
#include "shell/QKLPortalBannerManager.h"
#include "shell/QKLPushManager.h"
#include "shell/QKLStatisticManager.h"
#include "shell/SplashScreenManager.h"
#include "shell/screens/QKLAutoScrollBanner.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

namespace qkl {
namespace {

// The push manager's plugin counts as the messages tab reads them.
class PushSessionCounts : public SessionCountSource {
 public:
  // Holds the push manager weakly, so the screens do not prolong its life; every method locks it
  // for the length of one call. Once it is gone, reads give null and the other calls do nothing.
  explicit PushSessionCounts(std::weak_ptr<QKLPushManager> push) : push_(std::move(push)) {}

  Counts fetchUserCountWithKey(const std::string& key) const override {
    auto live = push_.lock();
    return live ? live->fetchUserCountWithKey(std::optional<std::string>(key)) : nullptr;
  }
  std::shared_ptr<VQCount> totalNoticeCount() const override {
    auto live = push_.lock();
    return live ? live->totalNoticeCount() : nullptr;
  }
  void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& count) override {
    if (auto live = push_.lock()) live->updatePushDataWithUserCount(count);
  }
  void syncPush() override {
    if (auto live = push_.lock()) live->syncPush();
  }
  void noticeTabbarToUpdateRedDot() override {
    if (auto live = push_.lock()) live->noticeTabbarToUpdateRedDot();
  }
  Signal<Counts> remoteNoticePluginFeed() const override {
    auto live = push_.lock();
    // A signal that never sends stands in for a missing manager, so subscribers need no null check
    // and simply hear nothing.
    return live ? live->remoteNoticePluginFeed().lists() : Signal<Counts>::never();
  }
  void clearPluginKey(const std::string& key) override {
    if (auto live = push_.lock()) live->remoteNoticePluginFeed().sendKey(key);
  }

 private:
  std::weak_ptr<QKLPushManager> push_;
};

}  // namespace

std::string adminAvatarURL() {
  // A missing configuration, one that is not an object, a missing key and a value that is not a
  // string all end in the empty string; checking the type first keeps get() from throwing.
  if (auto config = InfoPlist::appConfig(); config && config->is_object()) {
    auto found = config->find("IMAdminAvatarURL");
    if (found != config->end() && found->is_string()) return found->get<std::string>();
  }
  return {};
}

ChatScreenServices chatScreenServices(ClientCore& core, std::shared_ptr<QKLStatisticManager> statistics,
                                      SplashScreenManager* splash, UserDefaults* defaults,
                                      QKLAutoScrollBannerModel::Services banners) {
  ChatScreenServices services;
  SessionListServices& model = services.model;
  QKLThriftSession* session = &core.session();
  // The lambda keeps the plain session pointer, not the `core` reference, and passes ownership of
  // each request on to the session.
  model.sender = [session](std::shared_ptr<ProtocolStruct> request) { return session->sendHttpRequest(std::move(request)); };
  model.storage = &core.storage();
  model.drafts = &core.drafts();
  model.counts = std::make_shared<PushSessionCounts>(core.pushManager());
  if (ChatModule* chat = core.module<ChatModule>()) {
    model.chat = chat->chat();
    std::weak_ptr<StropheImClient> client = chat->client();
    // Only set along with the chat module. An address passes when the client takes it for either
    // an image or a media file; with the client gone every address is refused.
    services.mayOpenImage = [client](const std::string& address) {
      auto live = client.lock();
      return live && (live->isImageUrl(address) || live->isMediaFile(address));
    };
  }
  // A saved behaviour record has the messages tab open the behaviour list when it is back.
  if (ReportsModule* reports = core.module<ReportsModule>(); reports && reports->recordManager()) {
    QKLBehaveRecordManager* records = reports->recordManager();
    // Each announcement is reduced to a bare true: the messages tab learns that a record was
    // saved, not which one.
    model.behaveRecordSucessd = [records] {
      return records->behaveRecordSucessd().signal().map([](const QKLBehaveRecordManager::Announcement&) { return true; });
    };
  }
  model.postHomeworkChannel = &core.channels().postHomeworkChannel();
  model.postNoticeChannel = &core.channels().postNoticeChannel();
  model.roleSwitchChannel = &core.roleSwitch().roleSwitchChannel();
  QKLUserProfileManager* profile = &core.profile();
  model.loginUser = [profile] { return profile->loginUser(); };
  model.tabBar1 = [profile] { return profile->tabBar1(); };
  // Must come after the chat module block above, which sets model.chat; without that module the
  // group screens get the same unset value.
  services.groupInfo.chat = model.chat;
  if (AddressBookModule* book = core.module<AddressBookModule>()) {
    std::weak_ptr<AddressBookManager> weakBook = book->addressBook();
    // A person who is not in the book and a book that is gone look the same to the caller: null.
    services.groupInfo.personWithUID = [weakBook](int64_t userId) -> std::shared_ptr<QKLPerson> {
      auto live = weakBook.lock();
      return live ? live->personWithUID(userId) : nullptr;
    };
    services.groupInfo.addressBookHasGroups = [weakBook] {
      auto live = weakBook.lock();
      // Each step is checked for null before the next is used, so a book not loaded yet counts as
      // having no groups, just like one with an empty list.
      return live && live->addressBook() && live->addressBook()->groupList() && !live->addressBook()->groupList()->empty();
    };
    services.groupInfo.fetchAddressBook = [weakBook](std::function<void()> fetched) {
      auto live = weakBook.lock();
      // With the book gone `fetched` is not called, so a caller cannot count on it to end a
      // waiting state.
      if (!live) return;
      // An empty std::function would throw when called, so a caller that passes none gets a
      // function doing nothing.
      if (!fetched) fetched = [] {};
      live->asyncFetch().subscribe([](const bool&) {}, [](const Error&) {}, std::move(fetched));
    };
    model.avatarOfUser = [weakBook](int64_t userId) -> std::optional<std::string> {
      auto live = weakBook.lock();
      auto person = live ? live->personWithUID(userId) : nullptr;
      // Falls back to no value only for an unknown person; a known one without a picture passes on
      // whatever avatarUrl() holds.
      return person ? person->avatarUrl() : std::nullopt;
    };
  }
  model.openURL = [](const std::string& url) {
    // The shared navigator is looked up at each tap, so it may be installed after this wiring;
    // until then a link is ignored.
    if (auto navigator = LinkNavigator::sharedNavigator()) navigator->openURL(url);
  };
  model.statistic = [](const std::string& eventId, const std::map<std::string, std::string>& attributes) {
    if (auto recorder = StatisticRecorder::shared()) recorder->event(eventId, attributes);
  };
  // The closures below must capture this weak copy and not `statistics`, or the screens would keep
  // the statistics manager alive.
  std::weak_ptr<QKLStatisticManager> weakStatistics = statistics;
  services.jumpEvent = [weakStatistics](const std::string& url, const std::map<std::string, std::string>& attributes) {
    if (auto live = weakStatistics.lock()) live->eventWithJumpUrl(url, attributes);
  };
  services.pageEvent = [weakStatistics](const std::string& eventId) {
    if (auto live = weakStatistics.lock()) live->pageEvent(eventId, {});
  };
  services.cancelPageEvent = [weakStatistics](const std::string& eventId) {
    if (auto live = weakStatistics.lock()) live->cancelPageEvent(eventId);
  };
  if (splash) {
    // Hands the tapped splash's link out once: the stored info is cleared before returning, so a
    // second call gives nothing. The local shared pointer keeps the info alive past the clearing,
    // for jumpUrl() to be read from it.
    services.takeSplashJumpUrl = [splash]() -> std::optional<std::string> {
      std::shared_ptr<ZXSplashInfo> info = splash->needJumpSplashInfo();
      if (!info) return std::nullopt;
      splash->setNeedJumpSplashInfo(nullptr);
      return info->jumpUrl();
    };
  }
  services.userDefaults = defaults;
  services.makeBanner = bannerStripMaker(banners);
  // The portal banners are kept for the staff settings, which change their pictures and say so.
  services.keepPortalBanners = [](QWidget* strip) {
    // The maker hands strips around as plain widgets; one of another kind, or null, fails the cast
    // and leaves the kept list untouched.
    if (auto* banner = dynamic_cast<QKLAutoScrollBanner*>(strip)) {
      QKLPortalBannerManager::shareInstance().setBannerList(banner->viewModel().bannerList());
    }
  };
  services.portalBannersChanged = [] { return QKLPortalBannerManager::shareInstance().updatePortalBannerSuccesss().signal(); };
  services.adminAvatarURL = adminAvatarURL();
  services.appName = InfoPlist::appName();
  return services;
}

}  // namespace qkl
