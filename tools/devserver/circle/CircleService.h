#ifndef QKL_TOOLS_DEVSERVER_CIRCLE_CIRCLESERVICE_H_
#define QKL_TOOLS_DEVSERVER_CIRCLE_CIRCLESERVICE_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "MessageServer.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"

namespace qkl::devserver {

// The class circle of the development server: stores the posts of signed-in users and answers
// each with the stored feed; mounted on the message server. It refuses a post whose photos are
// not web addresses (a client that lost its uploads must not publish task ids).
//
// A post's fakeId is its idempotency key for its author: a post that carries the fakeId of one
// the same user posted before is answered with that first post, and nothing new is stored. A
// client that dies between the server storing its post and its own record of the success posts
// again after a restart; this is how that second post stays harmless.
//
// Faults for tests: holding the replies of stored posts (the post is stored, its answer waits).
// A test peer, never a production service.
// Thread-safe.
class CircleService {
 public:
  // The record of a user by id, for the authors of stored feeds; none gives a record holding
  // only the id.
  using UserLookup = std::function<std::shared_ptr<QKLUserInfo>(int64_t userId)>;

  struct Post {
    int64_t userId = 0;
    int64_t feedId = 0;
    std::shared_ptr<QKLPostFeedReq> request;
    std::shared_ptr<QKLFeed> feed;  // as it was answered
  };

  // What a request of the service is answered with: a result code, its message, the reply body.
  struct Reply {
    int32_t code = 0;
    std::string message;
    std::shared_ptr<QKLPostFeedRsp> body;
  };

  static constexpr int32_t kBadPhoto = 3101;

  explicit CircleService(UserLookup users = nullptr);
  // Releases held replies. REQUIRES: the server it is mounted on has stopped.
  ~CircleService();

  CircleService(const CircleService&) = delete;
  CircleService& operator=(const CircleService&) = delete;

  // True for the request names the service answers.
  static bool serves(const std::string& requestName);
  // Answers "PostFeedReq" of the signed-in `userId` from its encoded `body`. Throws the struct's
  // exception for a body that does not decode.
  Reply handle(const std::string& requestName, const std::string& body, int64_t userId);

  // The service to mount on the message server (MessageServer::addService).
  MessageServer::Service asService();

  std::vector<Post> posts() const;
  // Waits (up to `timeout`) until at least `count` posts are stored.
  bool waitForPosts(size_t count, std::chrono::milliseconds timeout) const;

  // While holding, the answer to a newly stored post waits until holding ends; the post itself
  // is stored at once. heldCount() tells how many answers wait. A held answer keeps a worker of
  // the message server busy: end holding before stopping that server.
  void holdReplies(bool hold);
  size_t heldCount() const;
  // Waits (up to `timeout`) until at least `count` answers are held; false on time-out.
  bool waitForHeld(size_t count, std::chrono::milliseconds timeout) const;

 private:
  // The reply to a post of `userId`; the post is stored unless it repeats an earlier fakeId.
  Reply store(const std::shared_ptr<QKLPostFeedReq>& request, std::shared_ptr<QKLFeed> feed, int64_t userId);

  const UserLookup users_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Post> posts_;  // guarded by mutex_
  int64_t nextFeedId_ = 9001;  // guarded by mutex_
  bool holding_ = false;       // guarded by mutex_
  size_t held_ = 0;            // guarded by mutex_
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_CIRCLE_CIRCLESERVICE_H_
