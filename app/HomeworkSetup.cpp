/*
 * Connects the homework screens to the core's session, homework manager, profile, storage and
 * channels, and to the program-wide recorder, navigator and notification center. What belongs to
 * the core is mostly captured by plain pointer, the push manager weakly and the browser module
 * strongly. Recorder and navigator are fetched inside each callback, and a callback that finds
 * none does nothing.
 */
#include "app/HomeworkSetup.h"

#include "app/WebSetup.h"
#include "common/LinkNavigator.h"
#include "config/QKLConfigManager.h"
#include "core/ClientCore.h"
#include "foundation/NotificationCenter.h"
#include "shell/QKLPushManager.h"
#include "shell/QKLSchemeNavigator.h"
#include "shell/QKLStatisticManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

namespace qkl {

HomeworkScreenServices homeworkScreenServices(ClientCore& core, std::shared_ptr<ProgramModule> webModule) {
  HomeworkScreenServices services;
  QKLThriftSession* session = &core.session();
  services.models.send = [session](std::shared_ptr<ProtocolStruct> request) {
    return session->sendHttpRequest(std::move(request));
  };
  services.models.hub = core.homeworkManager();
  QKLUserProfileManager* profile = &core.profile();
  // Asks the profile at each call, so the screens see the user logged in at that moment and not
  // the one from when the services were built.
  services.models.currentUser = [profile] { return profile->loginUser(); };
  services.models.storage = &core.storage();
  services.models.channels = &core.channels();
  services.models.statistic = [](const std::string& eventId, const std::map<std::string, std::string>& attributes) {
    if (auto recorder = StatisticRecorder::shared()) recorder->event(eventId, attributes);
  };
  services.notifications = &NotificationCenter::defaultCenter();
  // Held weakly so that the screens do not prolong the push manager's life; once it is gone,
  // clearing a count has no effect.
  std::weak_ptr<QKLPushManager> push = core.pushManager();
  services.clearCount = [push](const std::string& key) {
    if (auto live = push.lock()) live->remoteNoticePluginFeed().sendKey(key);
  };
  services.pageEvent = [](const std::string& eventId) {
    // The shared recorder is handed out as its base type, so the cast finds out whether it is a
    // QKLStatisticManager. With another kind of recorder, or none, the page event is dropped;
    // cancelling below follows the same rule.
    if (auto manager = std::dynamic_pointer_cast<QKLStatisticManager>(StatisticRecorder::shared())) {
      manager->pageEvent(eventId, {});
    }
  };
  services.cancelPageEvent = [](const std::string& eventId) {
    if (auto manager = std::dynamic_pointer_cast<QKLStatisticManager>(StatisticRecorder::shared())) {
      manager->cancelPageEvent(eventId);
    }
  };
  // The return type is spelled out because the two branches, a browser pointer and nullptr, have
  // to end as one type. A null module gives a null browser.
  services.makeWebBrowser = [webModule](const std::string& url) -> std::shared_ptr<ViewController> {
    return webModule ? makeWebBrowser(*webModule, url, true) : nullptr;
  };
  services.openURL = [](const std::string& url) {
    if (auto navigator = LinkNavigator::sharedNavigator()) navigator->openURL(url);
  };
  services.openURLWithHideBrowserToolBar = [](const std::string& url) {
    auto navigator = LinkNavigator::sharedNavigator();
    // Hiding the tool bar needs a QKLSchemeNavigator. Any other navigator opens the address in the
    // ordinary way, and the cast of a null navigator is null too, so nothing happens then.
    if (auto scheme = std::dynamic_pointer_cast<QKLSchemeNavigator>(navigator)) {
      scheme->openURLWithHideBrowserToolBar(url);
    } else if (navigator) {
      navigator->openURL(url);
    }
  };
  // Read from the configuration at each call; an absent number gives an empty string.
  services.serviceTel = [] { return QKLConfigManager::zorvan_tel().value_or(""); };
  return services;
}

}  // namespace qkl
