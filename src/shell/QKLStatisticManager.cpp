/*
 * Passes named events and page views on to the analytics client and measures how long chosen
 * screens stay open. A screen's appearance starts the timer kept under its class name in
 * timeConsumingDict_; its disappearance sends the elapsed seconds and resets the timer. For link
 * entries the navigator first tells whether the host is a route, then the host picks the event id.
 */
#include "shell/QKLStatisticManager.h"

#include <chrono>
#include <cmath>

#include "shell/QKLSchemeNavigator.h"
#include "shell/SchemeLink.h"

namespace qkl {

QKLStatisticManager::QKLStatisticManager(std::shared_ptr<AnalyticsClient> client, const QKLSchemeNavigator& navigator,
                                         Now now)
    : client_(std::move(client)), navigator_(navigator), now_(std::move(now)) {
  if (!now_) {
    now_ = [] {
      return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
  }
  // Only class names entered here are timed; for others the start and end calls find no entry and
  // do nothing.
  timeConsumingDict_["QKLNewsController"] = EventData{"news_detail_time_consuming", 0};
}

void QKLStatisticManager::registStatisticTool(const std::string& appKey, const std::string& channel,
                                              const std::string& fullVersion) {
  if (started_) return;
  started_ = true;
  client_->start(appKey, channel, fullVersion);
}

void QKLStatisticManager::event(const std::string& eventId, const Attributes& attributes) {
  if (eventId.empty()) return;
  client_->event(eventId, attributes.empty() ? std::nullopt : std::optional<Attributes>(attributes));
}

void QKLStatisticManager::event(const std::string& eventId, const std::optional<Attributes>& attributes,
                                int64_t durations) {
  if (eventId.empty()) return;
  // An empty map is passed on as it is here, while the overload without a duration turns it into
  // none.
  client_->event(eventId, attributes, durations);
}

void QKLStatisticManager::beginEvent(const std::string& eventId, const std::optional<std::string>& label) {
  if (!eventId.empty()) client_->beginEvent(eventId, label);
}

void QKLStatisticManager::endEvent(const std::string& eventId, const std::optional<std::string>& label) {
  if (!eventId.empty()) client_->endEvent(eventId, label);
}

void QKLStatisticManager::pageEvent(const std::string& eventId, const Attributes& attributes) {
  event(eventId, attributes);
}

void QKLStatisticManager::cancelPageEvent(const std::string&) {}

void QKLStatisticManager::eventWithJumpUrl(const std::string& url, const Attributes& attributes) {
  std::optional<SchemeLink> link = SchemeLink::parse(url);
  if (!link || !url.starts_with("qkl:")) return;
  if (!navigator_.classForComponent(link->host)) return;
  if (link->host == "activity") {
    event("activity_detail_page_entry", attributes);
  } else if (link->host == "news") {
    event("news_detail_page_entry", attributes);
  } else if (link->host == "homeworkreview") {
    event("homeworkReview_detail_page_entry", attributes);
  } else if (link->host == "forgetpassword") {
    // The caller's attributes are not passed on for this route.
    event("10000_01", {});
  }
}

void QKLStatisticManager::pageWillAppear(const std::string& className) {
  client_->beginLogPageView(className);
  startConsumingEventWithControllerName(className);
}

void QKLStatisticManager::pageWillDisappear(const std::string& className, const std::optional<std::string>& title) {
  client_->endLogPageView(className);
  endConsumingEventWithControllerName(className, title);
}

void QKLStatisticManager::startConsumingEventWithControllerName(const std::string& className) {
  auto it = timeConsumingDict_.find(className);
  if (it != timeConsumingDict_.end()) it->second.startTime = now_();
}

void QKLStatisticManager::endConsumingEventWithControllerName(const std::string& className,
                                                              const std::optional<std::string>& title) {
  auto it = timeConsumingDict_.find(className);
  if (it == timeConsumingDict_.end()) return;
  int64_t duration = 0;
  // A startTime of 0 means no timer is running, and the event still goes out with duration 0.
  // Otherwise fractions are cut off: started at 100.2 and ended at 107.9 gives 7.
  if (it->second.startTime > 0) duration = static_cast<int64_t>(std::trunc(now_() - it->second.startTime));
  client_->event(it->second.eventId, Attributes{{"title", title.value_or("")}}, std::nullopt, duration);
  // Without this reset a second disappearance would count from the old start again.
  it->second.startTime = 0;
}

}  // namespace qkl
