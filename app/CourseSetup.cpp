/*
 * Connects the course tab to the running core: requests go to the session, course counts come from
 * the push manager through a small adapter, and events go to the statistics. The session, the
 * storage and the role switch channel are plain pointers into the core, while the push and
 * statistics managers are held weakly, so holding these services does not keep either manager
 * alive.
 */
#include "app/CourseSetup.h"

#include "account/QKLRoleSwitchManager.h"
#include "app/NewsSetup.h"
#include "common/CourseCountSource.h"
#include "common/LinkNavigator.h"
#include "common/screens/MainScreen.h"
#include "core/ClientCore.h"
#include "shell/QKLPushManager.h"
#include "shell/QKLStatisticManager.h"
#include "transport/QKLThriftSession.h"

namespace qkl {
namespace {

// The push manager's course channel as the course tab reads it.
class PushCourseCounts : public CourseCountSource {
 public:
  // Takes a weak reference, and each method locks it for the length of its own call. The adapter
  // can therefore outlive the push manager.
  explicit PushCourseCounts(std::weak_ptr<QKLPushManager> push) : push_(std::move(push)) {}

  Counts fetchUserCountWithKey(const std::string& key) const override {
    auto live = push_.lock();
    // A null result stands for a push manager that is gone, so readers have to accept null counts.
    return live ? live->fetchUserCountWithKey(std::optional<std::string>(key)) : nullptr;
  }
  Signal<Counts> remoteNoticeCourse() const override {
    auto live = push_.lock();
    // Subscribers get a valid signal even without a push manager; it just has no counts to
    // deliver.
    return live ? live->remoteNoticeCourse().lists() : Signal<Counts>::never();
  }
  void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& count) override {
    if (auto live = push_.lock()) live->updatePushDataWithUserCount(count);
  }
  void clearCourseKey(const std::string& key) override {
    if (auto live = push_.lock()) live->remoteNoticeCourse().sendKey(key);
  }

 private:
  std::weak_ptr<QKLPushManager> push_;
};

}  // namespace

CourseScreenServices courseScreenServices(ClientCore& core, std::shared_ptr<QKLStatisticManager> statistics,
                                          QKLAutoScrollBannerModel::Services banners) {
  CourseScreenServices services;
  CourseServices& model = services.model;
  QKLThriftSession* session = &core.session();
  model.sender = [session](std::shared_ptr<ProtocolStruct> request) { return session->sendHttpRequest(std::move(request)); };
  model.storage = &core.storage();
  model.counts = std::make_shared<PushCourseCounts>(core.pushManager());
  // Address of an object inside the core, valid only as long as the core's role switch is.
  model.roleSwitchChannel = &core.roleSwitch().roleSwitchChannel();
  model.openURL = [](const std::string& url) {
    if (auto navigator = LinkNavigator::sharedNavigator()) navigator->openURL(url);
  };
  model.statistic = [](const std::string& eventId, const std::map<std::string, std::string>& attributes) {
    // Looked up at each event, so a recorder installed after this function ran is still used; with
    // none, the event is dropped.
    if (auto recorder = StatisticRecorder::shared()) recorder->event(eventId, attributes);
  };
  // The parameter's own strong reference ends with this function, and the callback keeps only the
  // weak one.
  std::weak_ptr<QKLStatisticManager> weakStatistics = statistics;
  services.jumpEvent = [weakStatistics](const std::string& url, const std::map<std::string, std::string>& attributes) {
    if (auto live = weakStatistics.lock()) live->eventWithJumpUrl(url, attributes);
  };
  services.makeBanner = bannerStripMaker(banners);
  // The banner's height follows the width of the program's window.
  services.screenWidth = [] { return MainScreen::size().width(); };
  return services;
}

}  // namespace qkl
