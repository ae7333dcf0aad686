#ifndef QKL_PLATFORM_FEEDBACKCLIENT_H_
#define QKL_PLATFORM_FEEDBACKCLIENT_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"

namespace qkl {

// The hosted feedback conversation: a message goes to the service's staff, whose replies come
// back into the device's conversation.
// Thread rule: every call may be made on any thread; completions run on a thread of the
// implementation's choosing.
class FeedbackClient {
 public:
  using Message = std::map<std::string, std::string>;
  // Receives the error of a failed post, none after a successful one.
  using Completion = std::function<void(const std::optional<Error>&)>;
  // One entry of the conversation: "type" ("dev_reply" for the support's replies, anything else
  // for the user's own messages) and "content".
  using Entry = std::map<std::string, std::string>;

  virtual ~FeedbackClient() = default;
  virtual void post(const Message& message, Completion completion) = 0;

  // Asks the service for new replies to the user's feedback; `done` gets the error, or none.
  // Default: there is no reply to fetch, and `done` runs at once without an error.
  virtual void fetchNewReplies(Completion done) {
    if (done) done(std::nullopt);
  }
  // The new replies held since the last fetch. Default: none.
  virtual size_t newReplyCount() const { return newReplies().size(); }
  // The replies the last fetch found. Default: none.
  virtual std::vector<Entry> newReplies() const { return {}; }

  // Hands the service the user's contact information; `done` gets the error, or none. Default:
  // kept nowhere, `done` runs at once.
  virtual void updateContact(const Message& contact, Completion done) {
    if (done) done(std::nullopt);
  }
  // Fetches the device's conversation; `done` gets the error, or none. Default: as a poll.
  virtual void fetchConversation(Completion done) { fetchNewReplies(std::move(done)); }
  // The conversation as fetched and posted so far, oldest first. Default: empty.
  virtual std::vector<Entry> conversation() const { return {}; }

  // The client in use: the one given to setShared(), else an HttpFeedbackClient of the
  // configured "FeedbackServer" (its state in the data folder's "FeedbackConversation.json"),
  // else a LocalFeedbackClient over the data folder's "Feedback" file. Thread-safe.
  static std::shared_ptr<FeedbackClient> shared();
  static void setShared(std::shared_ptr<FeedbackClient> client);
};

}  // namespace qkl

#endif  // QKL_PLATFORM_FEEDBACKCLIENT_H_
