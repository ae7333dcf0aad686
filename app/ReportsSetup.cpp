/*
 * Connects the report screens to the running core: requests, class and student lookups,
 * configurations, icons, browser and page events. Most entries are closures that ask their manager
 * at each call, while the report host, web domain and client identification text are read once
 * during assembly and stay fixed in the table. Managers of the core are held by raw pointer, so
 * the core must outlive the table; the push manager is held weakly.
 */
#include "app/ReportsSetup.h"

#include "account/QKLRoleSwitchManager.h"
#include "app/WebSetup.h"
#include "classinfo/QKLClassInfoManager.h"
#include "config/InfoPlist.h"
#include "config/QKLConfigManager.h"
#include "core/ClassInfoModule.h"
#include "core/ClientCore.h"
#include "core/ReportsModule.h"
#include "foundation/NotificationCenter.h"
#include "shell/QKLConfigInfoManager.h"
#include "shell/QKLPushManager.h"
#include "shell/QKLStatisticManager.h"
#include "shell/screens/ShellLinkPresenter.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

namespace qkl {

std::optional<std::string> scoreReportHost() {
  std::optional<nlohmann::json> config = InfoPlist::appConfig();
  if (!config || !config->is_object()) return std::nullopt;
  auto found = config->find("ScoreReportHost");
  // The type is checked before the text is read, because get<std::string>() throws on any other
  // JSON type. An empty text counts as no host.
  if (found == config->end() || !found->is_string() || found->get<std::string>().empty()) return std::nullopt;
  return found->get<std::string>();
}

ReportScreenServices reportScreenServices(ClientCore& core, std::shared_ptr<ProgramModule> webModule) {
  ReportScreenServices services;
  QKLThriftSession* session = &core.session();
  services.models.send = [session](std::shared_ptr<ProtocolStruct> request) {
    return session->sendHttpRequest(std::move(request));
  };
  QKLUserProfileManager* profile = &core.profile();
  services.models.currentUser = [profile] { return profile->loginUser(); };
  // Without the class module or its manager these three functions are left as they were, so the
  // screens have to allow for their absence.
  if (auto* module = core.module<ClassInfoModule>(); module && module->classes()) {
    QKLClassInfoManager* classes = module->classes();
    services.models.fetchClassList = [classes] { return classes->fetchClassList(); };
    services.models.classInfoWithId = [classes](int64_t id) { return classes->classInfoWithId(id); };
    services.models.studentWithId = [classes](int64_t id) { return classes->studentWithId(id); };
  }
  QKLConfigInfoManager* configs = &core.configInfo();
  services.models.fetchBehaviourConfig = [configs] { return configs->fetchBehaviourConfig(); };
  services.models.behaviourConfig = [configs] { return configs->behaviourConfig(); };
  services.models.fetchScoreConfig = [configs] { return configs->fetchScoreConfig(); };
  services.models.presentationIconUrls = [configs] { return configs->presentationIconUrls(); };
  services.models.operationIconUrls = [configs](int64_t subjectId) {
    // The map's keys are ids written as decimal text: subject 12 is looked up as "12". An unknown
    // subject gives an empty list, not an error. The iterator is compared with the end of a second
    // call's result, so both calls must return the same map object.
    auto found = configs->operationIconUrls().find(std::to_string(subjectId));
    return found == configs->operationIconUrls().end() ? std::vector<std::string>{} : found->second;
  };
  if (auto* module = core.module<ReportsModule>()) services.models.recordManager = module->recordManager();
  services.models.statistic = [](const std::string& eventId, const std::map<std::string, std::string>& attributes) {
    if (auto recorder = StatisticRecorder::shared()) recorder->event(eventId, attributes);
  };
  services.notifications = &NotificationCenter::defaultCenter();
  std::weak_ptr<QKLPushManager> push = core.pushManager();
  services.clearCount = [push](const std::string& key) {
    // The key goes to the plug-in feed, the same one that the notice screens clear their counts
    // through.
    if (auto live = push.lock()) live->remoteNoticePluginFeed().sendKey(key);
  };
  // This form leaves the web type at makeWebBrowser's default; the typed one below passes the
  // caller's. Both hide the navigation buttons and give null when there is no module.
  services.makeWebBrowser = [webModule](const std::string& url) -> std::shared_ptr<ViewController> {
    return webModule ? makeWebBrowser(*webModule, url, true) : nullptr;
  };
  services.makeTypedWebBrowser = [webModule](const std::string& url, int webType) -> std::shared_ptr<ViewController> {
    return webModule ? makeWebBrowser(*webModule, url, true, webType) : nullptr;
  };
  // Read once here, so a configuration that changes later does not reach a table already built.
  services.scoreReportHost = scoreReportHost();
  // The web domain where the behaviour categories are set, named in the category screen's hint.
  services.domain = core.config().values().domain;
  services.qua = InfoPlist::qua();
  // One function serves both ends of a page visit: `begin` true starts the event and false cancels
  // it. The same event id must be given both times for the two to match.
  services.pageEvent = [](const std::string& eventId, bool begin) {
    auto manager = std::dynamic_pointer_cast<QKLStatisticManager>(StatisticRecorder::shared());
    if (!manager) return;
    if (begin) {
      manager->pageEvent(eventId, {});
    } else {
      manager->cancelPageEvent(eventId);
    }
  };
  services.roleSwitchChannel = &core.roleSwitch().roleSwitchChannel();
  services.isSessionList = [](const ViewController& screen) {
    // The screen is recognised by its class name as text, so renaming that class means changing
    // this string too; the compiler will not notice a mismatch.
    return ShellLinkPresenter::classNameOf(screen) == "QKLSessionListViewController";
  };
  return services;
}

}  // namespace qkl
