/*
 * Assembles what the profile screens need: pointers into the running core, plus closures over the
 * push, audio, share and banner managers. Most managers are looked up or locked when a closure
 * runs, so a missing one leads to a fallback value or to no action. Raw pointers into the core
 * require it to outlive the returned table. Clearing the voice cache is the one task moved to a
 * queue of its own, with its result brought back through the main queue.
 */
#include "app/ProfileSetup.h"

#include <sstream>

#include "account/QKLRoleSwitchManager.h"
#include "account/screens/QKLBindUserNameController.h"
#include "addressbook/AddressBookManager.h"
#include "app/WebSetup.h"
#include "classinfo/screens/ClassInfoScreens.h"
#include "common/RouteValue.h"
#include "common/LinkNavigator.h"
#include "core/AddressBookModule.h"
#include "core/ClientCore.h"
#include "foundation/MainQueue.h"
#include "foundation/SerialQueue.h"
#include "media/AudioManager.h"
#include "platform/FeedbackClient.h"
#include "protocol/circle/CircleTypes.h"
#include "protocol/news/NewsTypes.h"
#include "share/QKLCircleActivity.h"
#include "share/QKLQQActivity.h"
#include "share/QKLQzoneActivity.h"
#include "share/QKLShareManager.h"
#include "share/QKLWeChatActivity.h"
#include "share/screens/QKLActivityViewController.h"
#include "shell/QKLPortalBannerManager.h"
#include "shell/QKLPushManager.h"
#include "ui/QtTextMeasurer.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Turns the invitation into a share offered to four targets, in the order of the list below, and
// opens the sheet over the key window. The cover is set only when the invitation has one.
void presentInvitation(const ProfileShare& invitation) {
  auto share = std::make_shared<QKLShare>();
  share->setTitle(invitation.title);
  share->setSummary(invitation.summary);
  share->setShareURL(invitation.shareURL);
  if (invitation.coverURL) share->setCoverURL(*invitation.coverURL);
  std::vector<std::shared_ptr<QKLSNSShareActivity>> targets = {
      std::make_shared<QKLWeChatActivity>(), std::make_shared<QKLCircleActivity>(), std::make_shared<QKLQQActivity>(),
      std::make_shared<QKLQzoneActivity>()};
  // The sheet lives while it shows: the last one opened is kept here.
  static std::shared_ptr<QKLActivityViewController> shown;
  // Assigning releases the sheet kept before, so at most one is held. The last one stays held even
  // after it closes, until the next invitation replaces it. With no key window the new sheet is
  // kept but not shown.
  shown = std::make_shared<QKLActivityViewController>(std::vector<std::shared_ptr<ProtocolStruct>>{share}, targets);
  if (Window* window = Window::keyWindow()) shown->presentInView(window);
}

}  // namespace

ProfileScreenServices profileScreenServices(ClientCore& core, std::shared_ptr<ProgramModule> webModule) {
  ProfileScreenServices services;
  // A reference, not a copy: what is set through it lands in the table that is returned.
  ProfileServices& profile = services.profile;
  profile.session = &core.session();
  profile.profile = &core.profile();
  profile.login = &core.login();
  profile.storage = &core.storage();
  profile.config = &core.config();
  profile.accountLibrary = core.accountLibrary();
  profile.roleSwitchChannel = &core.roleSwitch().roleSwitchChannel();
  std::weak_ptr<QKLPushManager> push = core.pushManager();
  profile.counts = core.pushManager();
  profile.clearCount = [push](const std::string& key) {
    if (auto live = push.lock()) live->remoteNoticeProfileChannel().sendKey(key);
  };
  profile.feedbackPolls = [push] {
    auto live = push.lock();
    // Once the push manager is gone, the caller gets a signal that never sends, so it needs no
    // null check and simply hears of no replies.
    return live ? live->feedbackNewRepliesDidChanged() : Signal<std::optional<Error>>::never();
  };
  // The own new avatar goes into the stored address book too, so that the contact screens show it.
  if (auto* module = core.module<AddressBookModule>()) {
    std::weak_ptr<AddressBookManager> book = module->addressBook();
    profile.addressBookAvatarChanged = [book](int64_t userId, const std::string& avatarUrl) {
      auto live = book.lock();
      if (!live) return;
      // The book is saved only when the person is in it; an unknown id changes nothing and writes
      // nothing.
      if (auto person = live->personWithUID(userId)) {
        person->setAvatarUrl(avatarUrl);
        live->save();
      }
    };
  }
  profile.feedback = FeedbackClient::shared();
  profile.portalBanners = [] { return QKLPortalBannerManager::shareInstance().bannerList(); };
  profile.portalPicturesChanged = [](const std::vector<std::string>& urls) {
    QKLPortalBannerManager& manager = QKLPortalBannerManager::shareInstance();
    QKLBannerList banners = manager.bannerList();
    // Pictures are matched to banners by position, up to the shorter list: with three banners and
    // two urls, the third banner keeps its picture. A null banner is skipped but still uses up its
    // url, so the later ones stay in step.
    for (size_t i = 0; i < banners.size() && i < urls.size(); ++i) {
      if (banners[i]) banners[i]->setPicUrl(urls[i]);
    }
    // The list is stored before the signal goes out, so a listener that reads the banners in
    // response finds the new list.
    manager.setBannerList(std::move(banners));
    manager.updatePortalBannerSuccesss().sendNext(true);
  };
  std::weak_ptr<AudioManager> audio = core.audio();
  profile.clearVoiceCache = [audio](std::function<void(bool)> done) {
    auto live = audio.lock();
    if (!live) {
      // Without an audio manager the answer is success, given before this call returns; otherwise
      // `done` comes later through the main queue.
      if (done) done(true);
      return;
    }
    // A queue of its own: the removal may take a while and nothing waits on it but the text.
    auto queue = std::make_shared<SerialQueue>("qkl.profile.voicecache");
    // Taken here on the caller's side, for use by the task on the other queue. If there is none,
    // the cache is still cleared but `done` is not called.
    std::shared_ptr<MainQueue> main = MainQueue::current();
    // The task works on its own copy of the converter, so it does not need the audio manager to
    // stay alive.
    AudioAmrUtil converter = live->converter();
    // The task captures its own queue, as nothing else holds that queue after this function
    // returns.
    queue->post([queue, converter, main, done]() mutable {
      converter.convertDir();
      // Only the result of cleaning is reported; the conversion before it has no say in `cleared`.
      const bool cleared = converter.cleanCache();
      if (main) main->post([done, cleared] { if (done) done(cleared); });
    });
  };
  profile.canBeShared = [] {
    auto manager = QKLShareManager::sharedInstance();
    return manager && manager->canBeShared();
  };
  profile.shareParameter = [](const std::string& name) -> std::optional<std::string> {
    auto manager = QKLShareManager::sharedInstance();
    if (!manager) return std::nullopt;
    // Each name has its own getter, read anew at every request; a name not listed here gives no
    // value.
    if (name == "share_title") return manager->getOnlineConfigShareTitle();
    if (name == "share_content") return manager->getOnlineConfigShareContent();
    if (name == "share_target_url") return manager->getOnlineConfigShareUrl();
    if (name == "share_image_url") return manager->getOnlineConfigShareImageUrl();
    return std::nullopt;
  };
  profile.statistic = [](const std::string& eventId, const std::map<std::string, std::string>& attributes) {
    if (auto recorder = StatisticRecorder::shared()) recorder->event(eventId, attributes);
  };
  profile.measurer = std::make_shared<QtTextMeasurer>();
  services.makeWebBrowser = [webModule](const std::string& url, const std::string& title, int webType) {
    std::shared_ptr<ViewController> browser = webModule ? makeWebBrowser(*webModule, url, true, webType) : nullptr;
    if (browser) browser->setTitle(title);
    return browser;
  };
  // The presenting screen is ignored, since the sheet goes to the key window.
  services.presentShare = [](ViewController*, const ProfileShare& share) { presentInvitation(share); };
  // Hands named properties to a screen that was made without them. The three checks are
  // independent, so one map may carry several; a property with an unlisted name, or one the
  // screen's type does not take, is ignored.
  services.setProperties = [](ViewController& screen, const std::map<std::string, std::string>& properties) {
    if (auto* bind = dynamic_cast<QKLBindUserNameController*>(&screen)) {
      if (auto name = properties.find("originUserName"); name != properties.end()) bind->setOriginUserName(name->second);
    }
    // The album row hands over the user's id.
    if (auto id = properties.find("userId"); id != properties.end()) {
      // The id is passed on as text and is not parsed here.
      if (auto* target = dynamic_cast<RouteTarget*>(&screen)) target->setRouteValue("userId", RouteValue(id->second));
    }
    // The own details hand the class names over one to a line.
    if (auto list = properties.find("classList"); list != properties.end()) {
      std::vector<std::string> names;
      std::string name;
      std::istringstream lines(list->second);
      while (std::getline(lines, name)) names.push_back(name);
      // "A\nB\n" gives two names, as a final line break adds none; "A\n\nB" gives three, the
      // middle one empty. An empty text sets an empty list.
      setClassListNames(screen, std::move(names));
    }
  };
  return services;
}

}  // namespace qkl
