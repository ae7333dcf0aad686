#ifndef QKL_PLATFORM_LOCALFEEDBACKCLIENT_H_
#define QKL_PLATFORM_LOCALFEEDBACKCLIENT_H_

#include <filesystem>
#include <mutex>

#include "platform/FeedbackClient.h"

namespace qkl {

// The feedback conversation on Linux, where no hosted service is reachable: each message is
// appended to a local file, one JSON object a line, readable by its owner only, and the
// conversation is the file's messages in order. No reply of the support ever arrives.
// Thread-safe; the completion runs on the posting thread.
class LocalFeedbackClient final : public FeedbackClient {
 public:
  explicit LocalFeedbackClient(std::filesystem::path file);

  // A message that cannot be written ends in an error naming the file; nothing is lost silently.
  void post(const Message& message, Completion completion) override;

  // The messages of the file, oldest first, each with its "content"; lines that are not such a
  // message are left out.
  std::vector<Entry> conversation() const override;

  const std::filesystem::path& file() const { return file_; }

 private:
  const std::filesystem::path file_;
  mutable std::mutex mutex_;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_LOCALFEEDBACKCLIENT_H_
