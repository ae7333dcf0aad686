/*
 * Builds the services of the news screens and the banner strips that other tabs use as well. Data
 * requests go through the core's session, while notices, links and statistics go to program-wide
 * objects. Sharing puts up a sheet of targets over a host widget and reports the one picked. The
 * callbacks hold widgets and the statistics manager weakly, so they may be called after those are
 * gone.
 */
#include "app/NewsSetup.h"

#include <QPointer>

#include "common/LinkNavigator.h"
#include "common/screens/ProgressOverlay.h"
#include "config/QKLConfigManager.h"
#include "core/ClientCore.h"
#include "news/QKLNewsManager.h"
#include "protocol/circle/CircleTypes.h"
#include "share/QKLCircleActivity.h"
#include "share/QKLClassCircleActivity.h"
#include "share/QKLQQActivity.h"
#include "share/QKLQzoneActivity.h"
#include "share/QKLWeChatActivity.h"
#include "share/screens/QKLActivityViewController.h"
#include "shell/QKLStatisticManager.h"
#include "shell/screens/QKLAutoScrollBanner.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/QtTextMeasurer.h"

namespace qkl {

// Returns a maker that keeps its own copy of `banners`, so one maker can build several strips,
// each with its own type and touch handler.
BannerStripMaker bannerStripMaker(QKLAutoScrollBannerModel::Services banners) {
  return [banners](uint64_t type, std::function<void(const std::string&)> touched) {
    auto* strip = new QKLAutoScrollBanner(banners, type);
    // The widget leaves through made.view, while the callbacks keep this QPointer, which turns
    // null when the widget is deleted. They can therefore outlive the strip: the count is then 0,
    // and fetching or resetting the timer does nothing.
    QPointer<QKLAutoScrollBanner> live = strip;
    strip->setDidTouchedBanner([touched](int64_t, const std::optional<std::string>& jumpUrl) {
      // The banner's position is ignored, and a banner without a jump address reports no touch.
      if (touched && jumpUrl) touched(*jumpUrl);
    });
    BannerStrip made;
    made.view = strip;
    made.fetch = [live](std::function<void()> done) {
      if (!live) return;
      // `done` is called on failure as well as on completion, so a waiting caller is released
      // either way. The fetched list is not passed on here; callers ask for count afterwards.
      live->fetchDataWithType().subscribe([](const QKLBannerList&) {}, [done](const Error&) { if (done) done(); },
                                          [done] { if (done) done(); });
    };
    made.count = [live]() -> int64_t { return live ? live->bannerCount() : 0; };
    made.resetTimer = [live] {
      if (live) live->resetScrollTimer();
    };
    return made;
  };
}

NewsScreenServices newsScreenServices(ClientCore& core, std::shared_ptr<QKLStatisticManager> statistics,
                                      QKLAutoScrollBannerModel::Services banners) {
  NewsScreenServices services;
  NewsServices& model = services.model;
  QKLThriftSession* session = &core.session();
  model.sender = [session](std::shared_ptr<ProtocolStruct> request) { return session->sendHttpRequest(std::move(request)); };
  QKLUserProfileManager* profile = &core.profile();
  model.loginUser = [profile] { return profile->loginUser(); };
  // Each call of this function makes a new manager, so two sets of services do not share one.
  model.hub = std::make_shared<QKLNewsManager>();
  model.storage = &core.storage();
  model.statistic = [](const std::string& eventId, const std::map<std::string, std::string>& attributes) {
    if (auto recorder = StatisticRecorder::shared()) recorder->event(eventId, attributes);
  };
  model.openURL = [](const std::string& url) {
    if (auto navigator = LinkNavigator::sharedNavigator()) navigator->openURL(url);
  };
  model.status = [](bool success, const std::string& text) {
    ProgressOverlay::showWithImage(success ? "hud_success" : "hud_error", QString::fromStdString(text));
  };
  services.measurer = std::make_shared<QtTextMeasurer>();
  // The three callbacks below share this weak reference, and an event that arrives after the
  // statistics manager is gone is dropped.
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
  services.makeBanner = bannerStripMaker(banners);
  // Read once, when the services are built; a name missing from the configuration becomes an empty
  // string.
  services.appName = core.config().values().appName.value_or("");
  // Captures the session and profile pointers and not `core` itself, which is a reference
  // parameter of this function. Both must still exist when a sheet is shown.
  services.presentShare = [session, profile](std::shared_ptr<QKLShare> item, bool classCircle, QWidget* host,
                                             std::function<void(const std::string&)> chosen) -> std::shared_ptr<void> {
    // Without a host or an item no sheet is made, and the caller gets null.
    if (!host || !item) return nullptr;
    // Four targets are offered in every case, and the class circle, when asked for, is added as
    // the fifth and last.
    std::vector<std::shared_ptr<QKLSNSShareActivity>> targets = {
        std::make_shared<QKLWeChatActivity>(), std::make_shared<QKLCircleActivity>(), std::make_shared<QKLQQActivity>(),
        std::make_shared<QKLQzoneActivity>()};
    if (classCircle) {
      targets.push_back(std::make_shared<QKLClassCircleActivity>(
          *session, [profile] { return profile->tabBar2(); },
          [](bool success, const std::string& text) {
            ProgressOverlay::showWithImage(success ? "hud_success" : "hud_error", QString::fromStdString(text));
          }));
    }
    auto sheet = std::make_shared<QKLActivityViewController>(std::vector<std::shared_ptr<ProtocolStruct>>{item}, targets);
    // Set before the sheet is shown, so that a choice cannot come ahead of its handler. The caller
    // learns the target by its event name.
    sheet->setCompletionHandler([chosen](QKLSNSShareActivity& target) {
      if (chosen) chosen(target.eventName());
    });
    sheet->presentInView(host);
    // Returned as shared_ptr<void>: the caller can hold the sheet and let it go without knowing
    // its type, and the right destructor still runs.
    return sheet;
  };
  return services;
}

}  // namespace qkl
