#ifndef QKL_COURSE_COURSESERVICES_H_
#define QKL_COURSE_COURSESERVICES_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Channel.h"
#include "foundation/Signal.h"

class QKLStorageManager;

namespace qkl {

class CourseCountSource;
class ProtocolStruct;

// What the course tab uses, handed to its view model and screens when made. A missing service
// leaves its part out (no counts: no badges), never a crash. Main thread only.
struct CourseServices {
  // Sends one request to the message server; replies arrive on the main thread. None: every
  // request fails.
  std::function<Signal<std::shared_ptr<ProtocolStruct>>(std::shared_ptr<ProtocolStruct>)> sender;
  // The user store that keeps the last reply.
  QKLStorageManager* storage = nullptr;
  // The push manager's course counts (an adapter that holds the push manager weakly: it goes
  // with the client core).
  std::shared_ptr<CourseCountSource> counts;
  // Completed role switches (true).
  const Channel<std::optional<bool>>* roleSwitchChannel = nullptr;
  // Opens an in-app link or a web page.
  std::function<void(const std::string& url)> openURL;
  std::function<void(const std::string& eventId, const std::map<std::string, std::string>& attributes)> statistic;
};

}  // namespace qkl

#endif  // QKL_COURSE_COURSESERVICES_H_
