#ifndef QKL_SHELL_QKLSTATISTICMANAGER_H_
#define QKL_SHELL_QKLSTATISTICMANAGER_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/LinkNavigator.h"
#include "platform/AnalyticsClient.h"

namespace qkl {

class QKLSchemeNavigator;

// Statistics events of the client over the analytics client: named events, page views under a
// screen's class name, the entry events of a few routes, and the seconds spent on screens that
// have a timing event (the news article: "news_detail_time_consuming"). Installed as the shared
// StatisticRecorder, so features send their own ids through it.
// Main thread only. Sending never fails for the caller.
class QKLStatisticManager : public StatisticRecorder {
 public:
  using Attributes = AnalyticsClient::Attributes;
  // Seconds since 1970, fractions kept.
  using Now = std::function<double()>;

  // REQUIRES: `navigator` outlives the manager (it answers which hosts are routes).
  QKLStatisticManager(std::shared_ptr<AnalyticsClient> client, const QKLSchemeNavigator& navigator, Now now = {});

  // Starts the analytics client once.
  void registStatisticTool(const std::string& appKey, const std::string& channel, const std::string& fullVersion);

  // Empty attributes send the plain event.
  void event(const std::string& eventId, const Attributes& attributes) override;
  void event(const std::string& eventId, const std::optional<Attributes>& attributes, int64_t durations);
  void beginEvent(const std::string& eventId, const std::optional<std::string>& label);
  void endEvent(const std::string& eventId, const std::optional<std::string>& label);
  // Sent at once; cancelPageEvent() afterwards does not take it back.
  void pageEvent(const std::string& eventId, const Attributes& attributes);
  void cancelPageEvent(const std::string& eventId);

  // The entry event of a link on the scheme "qkl" (exactly) to the routes "activity", "news",
  // "homeworkreview" and "forgetpassword"; nothing for other links.
  void eventWithJumpUrl(const std::string& url, const Attributes& attributes);

  // Page views and timing, called as a screen appears and disappears.
  void pageWillAppear(const std::string& className);
  void pageWillDisappear(const std::string& className, const std::optional<std::string>& title);
  void startConsumingEventWithControllerName(const std::string& className);
  void endConsumingEventWithControllerName(const std::string& className, const std::optional<std::string>& title);

 private:
  struct EventData {
    std::string eventId;
    double startTime = 0;
  };

  std::shared_ptr<AnalyticsClient> client_;
  const QKLSchemeNavigator& navigator_;
  Now now_;
  bool started_ = false;
  std::map<std::string, EventData> timeConsumingDict_;
};

}  // namespace qkl

#endif  // QKL_SHELL_QKLSTATISTICMANAGER_H_
