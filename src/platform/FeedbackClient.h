#ifndef QKL_PLATFORM_FEEDBACKCLIENT_H_
#define QKL_PLATFORM_FEEDBACKCLIENT_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.h"

namespace qkl {

// The hosted feedback conversation: a message goes to the service's staff, who answer the user
// outside the client.
// Thread rule: post() may be called on any thread; the completion runs on a thread of the
// implementation's choosing.
class FeedbackClient {
 public:
  using Message = std::map<std::string, std::string>;
  // Receives the error of a failed post, none after a successful one.
  using Completion = std::function<void(const std::optional<Error>&)>;

  virtual ~FeedbackClient() = default;
  virtual void post(const Message& message, Completion completion) = 0;

  // Asks the service for new replies to the user's feedback; `done` gets the error, or none.
  // Default: there is no reply to fetch, and `done` runs at once without an error.
  virtual void fetchNewReplies(Completion done) {
    if (done) done(std::nullopt);
  }
  // The new replies held since the last fetch. Default: none.
  virtual size_t newReplyCount() const { return 0; }

  // The client in use: the one given to setShared(), else a LocalFeedbackClient over the data
  // folder's "Feedback" file. Thread-safe.
  static std::shared_ptr<FeedbackClient> shared();
  static void setShared(std::shared_ptr<FeedbackClient> client);
};

}  // namespace qkl

#endif  // QKL_PLATFORM_FEEDBACKCLIENT_H_
