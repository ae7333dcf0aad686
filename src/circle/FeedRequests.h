#ifndef QKL_CIRCLE_FEEDREQUESTS_H_
#define QKL_CIRCLE_FEEDREQUESTS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "circle/CircleServices.h"
#include "common/FeedActionViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "protocol/circle/CircleTypes.h"

namespace qkl {

// The feed requests of the rows, for a view model that lists posts: likes, collections, comments
// and deletions. The rows changed what the user sees before asking; when the server refuses, a
// like or collection is undone, a comment deletion puts the comment back, a comment is marked
// failed (id -1), each announced on the update channel; a refused feed deletion is handed to
// `deleteRefused`; every refusal's text goes to `failed`. An answer for another user store than
// the one open when it was sent is dropped.
// Main thread only.
class FeedRequests : public FeedActionViewModel {
 public:
  struct Hooks {
    // The post as the hosting model lists it (nullptr when it does not).
    std::function<std::shared_ptr<QKLFeed>(int64_t feedId)> feed;
    // The posts it lists, to find a comment's post.
    std::function<std::vector<std::shared_ptr<QKLFeed>>()> feeds;
    std::function<void()> deleteRefused;
    // The server answered a feed deletion.
    std::function<void()> deleted;
    std::function<void(const std::string& text)> failed;
  };
  FeedRequests(CircleServices services, Hooks hooks);
  ~FeedRequests() override;

  void likeFeed(int64_t feedId, bool like) override;
  void commentFeed(int64_t feedId, std::shared_ptr<QKLComment> comment, std::shared_ptr<QKLUserInfo> reply) override;
  void collectFeed(int64_t feedId, bool collected) override;
  void deleteFeed(int64_t feedId) override;
  void deleteComment(int64_t commentId) override;

  // Sends `request` for the current user store: the signal sends the reply only while that store
  // is the open one; a failure for another store completes silently.
  static Signal<std::shared_ptr<ProtocolStruct>> sendForThisUser(const CircleServices& services,
                                                                  std::shared_ptr<ProtocolStruct> request);

 private:
  void sendAction(int32_t type, int64_t id, std::function<void()> undo, std::function<void()> done = {});
  void announce(const std::shared_ptr<QKLFeed>& feed) const;

  const CircleServices services_;
  const Hooks hooks_;
  // Lets callbacks know this object is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ScopedDisposable requests_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_FEEDREQUESTS_H_
