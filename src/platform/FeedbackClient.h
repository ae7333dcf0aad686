#ifndef QKL_PLATFORM_FEEDBACKCLIENT_H_
#define QKL_PLATFORM_FEEDBACKCLIENT_H_

#include <cstddef>
#include <functional>
#include <optional>

#include "foundation/Error.h"

namespace qkl {

// The hosted feedback conversation as the push manager polls it: a fetch of new replies to the
// user's feedback, and how many new replies the client then holds.
// Thread rule: main thread; the completion arrives on the main queue.
class FeedbackClient {
 public:
  virtual ~FeedbackClient() = default;

  virtual void fetchNewReplies(std::function<void(std::optional<Error> error)> done) = 0;
  virtual size_t newReplyCount() const = 0;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_FEEDBACKCLIENT_H_
