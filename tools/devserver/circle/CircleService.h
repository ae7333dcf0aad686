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

#include "DemoData.h"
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
// Beside posting it answers the circle's lists and actions (GetFeedListReq, GetFeedReq,
// PostCommentReq, PostFeedActionReq, GetMyFeedListReq, GetFavoriteListReq). With the demo data
// set, a post is seen by the classes of its author; without it, every user shares one class. The
// service itself checks every request against the session user: lists, likes, comments and
// collections only for feeds of the asker's classes, a feed deleted only by its author, a
// comment deleted only by its author.
//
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
  static constexpr int32_t kNotFound = 3102;
  static constexpr int32_t kRefused = 3103;
  static constexpr int32_t kBadAction = 3104;

  // Raises a count key ("feed.newFeed", "feed.newMyFeed") for a user.
  using CountRaiser = std::function<void(int64_t userId, const std::string& key)>;

  explicit CircleService(UserLookup users = nullptr);
  // Releases held replies. REQUIRES: the server it is mounted on has stopped.
  ~CircleService();

  CircleService(const CircleService&) = delete;
  CircleService& operator=(const CircleService&) = delete;

  // Classes and names from `data` (which outlives the service); nothing seeded.
  void setDemoData(const DemoData* data);
  void setCountRaiser(CountRaiser raiser);
  // Stores the demo posts: by 20001 in both his classes (one text over six lines, photos under
  // `photoBase` when given, comments and likers), by 20011, 20021 and 20002.
  void seedDemo(const std::string& photoBase);

  // True for the request names the service answers.
  static bool serves(const std::string& requestName);
  // Any request but a post, from its encoded body, for the session user.
  MessageServer::ServiceReply answer(const std::string& requestName, const std::string& body, int64_t userId);
  // Answers "PostFeedReq" of the signed-in `userId` from its encoded `body`. Throws the struct's
  // exception for a body that does not decode.
  Reply handle(const std::string& requestName, const std::string& body, int64_t userId);

  // The service to mount on the message server (MessageServer::addService).
  MessageServer::Service asService();

  std::vector<Post> posts() const;
  // The stored post `feedId` as `viewerId` sees it now (likes, comments, collection); none once
  // deleted or when there is none.
  std::shared_ptr<QKLFeed> liveFeed(int64_t feedId, int64_t viewerId) const;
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

  struct CommentRecord {
    int64_t commentId = 0;
    int64_t userId = 0;
    int64_t createTime = 0;
    std::string text;
    int64_t replyTo = 0;
  };
  struct FeedRecord {
    int64_t feedId = 0;
    int64_t userId = 0;
    int64_t createTime = 0;
    int64_t actId = 0;
    std::vector<int64_t> classIds;
    std::shared_ptr<QKLFeed> base;  // content, photos, type and share as posted
    std::vector<int64_t> likers;    // newest first
    std::vector<int64_t> collectors;
    std::vector<int64_t> collectTimes;
    std::vector<CommentRecord> comments;
    bool deleted = false;
  };
  struct MessageRecord {
    int64_t ownerId = 0;  // whose post it concerns
    int64_t feedId = 0;
    int64_t fromId = 0;
    int64_t createTime = 0;
    int32_t type = 1;  // 1 comment, 2 like, 3 collection
    std::string text;
    int64_t replyTo = 0;
  };

  std::vector<int64_t> classesOf(int64_t userId) const;
  std::shared_ptr<QKLUserInfo> userRecord(int64_t userId) const;
  bool canSee(const FeedRecord& feed, int64_t userId) const;             // REQUIRES: mutex_ held
  FeedRecord* findFeed(int64_t feedId);                                  // REQUIRES: mutex_ held
  std::shared_ptr<QKLFeed> feedFor(const FeedRecord& feed, int64_t userId) const;  // REQUIRES: mutex_ held
  void raise(int64_t userId, const std::string& key) const;
  void addMessage(MessageRecord message);                                // REQUIRES: mutex_ held
  FeedRecord& storeRecord(int64_t userId, std::shared_ptr<QKLFeed> feed, int64_t actId);  // REQUIRES: mutex_ held
  MessageServer::ServiceReply feedList(const QKLGetFeedListReq& request, int64_t userId);
  MessageServer::ServiceReply favoriteList(const QKLGetFavoriteListReq& request, int64_t userId);
  MessageServer::ServiceReply myFeedList(const QKLGetMyFeedListReq& request, int64_t userId);
  MessageServer::ServiceReply comment(const QKLPostCommentReq& request, int64_t userId);
  MessageServer::ServiceReply action(const QKLPostFeedActionReq& request, int64_t userId);

  const UserLookup users_;
  const DemoData* data_ = nullptr;
  CountRaiser raiser_;
  std::vector<FeedRecord> feeds_;       // guarded by mutex_, oldest first
  std::vector<MessageRecord> messages_;  // guarded by mutex_, oldest first
  int64_t nextCommentId_ = 50001;       // guarded by mutex_
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Post> posts_;  // guarded by mutex_
  int64_t nextFeedId_ = 9001;  // guarded by mutex_
  bool holding_ = false;       // guarded by mutex_
  size_t held_ = 0;            // guarded by mutex_
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_CIRCLE_CIRCLESERVICE_H_
