#ifndef QKL_PLATFORM_ANALYTICSCLIENT_H_
#define QKL_PLATFORM_ANALYTICSCLIENT_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qkl {

// The hosted analytics service's client: named events, page views and timed events. Sending
// never fails for the caller; the client queues and sends on its own.
// Thread rule: main thread.
class AnalyticsClient {
 public:
  using Attributes = std::map<std::string, std::string>;
  virtual ~AnalyticsClient() = default;

  virtual void start(const std::string& appKey, const std::string& channel, const std::string& appVersion) = 0;
  // `counter`: the event's counter value; `duration`: whole seconds of a duration event.
  virtual void event(const std::string& eventId, const std::optional<Attributes>& attributes,
                     std::optional<int64_t> counter = std::nullopt, std::optional<int64_t> duration = std::nullopt) = 0;
  virtual void beginEvent(const std::string& eventId, const std::optional<std::string>& label) = 0;
  virtual void endEvent(const std::string& eventId, const std::optional<std::string>& label) = 0;
  virtual void beginLogPageView(const std::string& page) = 0;
  virtual void endLogPageView(const std::string& page) = 0;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_ANALYTICSCLIENT_H_
