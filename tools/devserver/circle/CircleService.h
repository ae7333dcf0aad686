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
// each with the stored feed; mounted on the message server. It refuses a post whose photos are not web addresses (a client that
// lost its uploads must not publish task ids). A test peer, never a production service.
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
  };

  // What a request of the service is answered with: a result code, its message, the reply body.
  struct Reply {
    int32_t code = 0;
    std::string message;
    std::shared_ptr<QKLPostFeedRsp> body;
  };

  static constexpr int32_t kBadPhoto = 3101;

  explicit CircleService(UserLookup users = nullptr);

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

 private:
  const UserLookup users_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Post> posts_;  // guarded by mutex_
  int64_t nextFeedId_ = 9001;  // guarded by mutex_
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_CIRCLE_CIRCLESERVICE_H_
