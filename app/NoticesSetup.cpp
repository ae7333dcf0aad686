#include "app/NoticesSetup.h"

#include "app/WebSetup.h"
#include "core/ClientCore.h"
#include "core/NoticesModule.h"
#include "foundation/NotificationCenter.h"
#include "notices/QKLSystemNoticeManager.h"
#include "shell/QKLPushManager.h"
#include "shell/QKLStatisticManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/AlertController.h"
#include "ui/QtTextMeasurer.h"
#include "ui/Window.h"

namespace qkl {

NoticeScreenServices noticeScreenServices(ClientCore& core, UserDefaults* defaults, std::shared_ptr<ProgramModule> webModule) {
  NoticeScreenServices services;
  QKLThriftSession* session = &core.session();
  services.models.send = [session](std::shared_ptr<ProtocolStruct> request) {
    return session->sendHttpRequest(std::move(request));
  };
  services.models.storage = &core.storage();
  QKLUserProfileManager* profile = &core.profile();
  services.models.currentUser = [profile] { return profile->loginUser(); };
  services.models.channels = &core.channels();
  services.models.metrics = {std::make_shared<QtTextMeasurer>(), Window::kDefaultSize.width()};
  services.models.statistic = [](const std::string& eventId, const std::map<std::string, std::string>& attributes) {
    if (auto recorder = StatisticRecorder::shared()) recorder->event(eventId, attributes);
  };
  services.defaults = defaults;
  services.notifications = &NotificationCenter::defaultCenter();
  std::weak_ptr<QKLPushManager> push = core.pushManager();
  services.clearCount = [push](const std::string& key) {
    if (auto live = push.lock()) live->remoteNoticePluginFeed().sendKey(key);
  };
  services.pageEvent = [](const std::string& eventId) {
    if (auto manager = std::dynamic_pointer_cast<QKLStatisticManager>(StatisticRecorder::shared())) {
      manager->pageEvent(eventId, {});
    }
  };
  services.cancelPageEvent = [](const std::string& eventId) {
    if (auto manager = std::dynamic_pointer_cast<QKLStatisticManager>(StatisticRecorder::shared())) {
      manager->cancelPageEvent(eventId);
    }
  };
  services.makeWebBrowser = [webModule](const std::string& url) -> std::shared_ptr<ViewController> {
    return webModule ? makeWebBrowser(*webModule, url, true) : nullptr;
  };
  return services;
}

void installSystemNoticeAlert(ClientCore& core, Window& window) {
  auto* module = core.module<NoticesModule>();
  if (!module || !module->systemNotices()) return;
  Window* host = &window;
  module->systemNotices()->setAlert([host](const std::optional<std::string>& title,
                                           const std::optional<std::string>& message, const std::string& button) {
    ViewController* top = host->topViewController();
    if (!top) return;
    auto alert = AlertController::alertController(title.value_or(""), message.value_or(""), AlertControllerStyle::kAlert);
    alert->addAction({button, AlertActionStyle::kDefault, {}});
    top->presentViewController(alert, true);
  });
}

}  // namespace qkl
