#ifndef QKL_TOOLS_DEVSERVER_CIRCLE_ACTIVITYSERVICE_H_
#define QKL_TOOLS_DEVSERVER_CIRCLE_ACTIVITYSERVICE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devserver/MessageServer.h"
#include "devserver/circle/CircleService.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"

namespace qkl::devserver {

// The class activities of the development server, beside the class circle: the activities of a
// user and of the user's classes, one activity with its classes and figures, publishing,
// modifying and deleting, the school's statistics, and the posts of an activity (the circle's
// posts that carry its id, and a few demo posts of its own).
//
// What it checks as a real service would, answering a result code and message: publishing only
// by teachers (their own classes that have not graduated) and school staff (the school's
// classes); modification and deletion only by the author; statistics only for school staff; a
// user outside an activity's classes (read-only), or an activity outside its days, gets posts,
// likes, comments and collections refused. User ids always come from the session.
//
// Mount it before the circle service: it answers the circle's requests that concern an
// activity and passes the others on (none).
// A test peer, never a production service. Thread-safe.
class ActivityService {
 public:
  static constexpr int32_t kNotAllowed = 3501;
  static constexpr int32_t kNoActivity = 3502;
  static constexpr int32_t kBadInput = 3503;
  static constexpr int32_t kReadOnly = 3504;
  static constexpr int32_t kOutOfDays = 3505;
  static constexpr size_t kPageSize = 10;
  static constexpr int64_t kDay = 86400;

  struct Options {
    std::function<std::shared_ptr<QKLUserInfo>(int64_t userId)> userInfo;
    // The classes of a user (those of his role), and one class by id.
    std::function<std::vector<std::shared_ptr<QKLClassInfo>>(int64_t userId)> classesOf;
    std::function<std::shared_ptr<QKLClassInfo>(int64_t classId)> classInfo;
    // The school's classes, for its staff.
    std::vector<int64_t> schoolClasses = {301, 302};
    // The circle's stored posts as `viewerId` sees them now (author, the live post with its likes
    // and comments, actId of the post or 0); deleted posts are left out.
    struct Post {
      int64_t userId = 0;
      int64_t actId = 0;
      std::shared_ptr<QKLFeed> feed;
    };
    std::function<std::vector<Post>(int64_t viewerId)> circlePosts;
    // Prefix of the demo covers and photos.
    std::string pictureBase = "http://localhost:8082/activity/";
    // The web page of an activity; "?actId=N" is added.
    std::string sharePage = "https://127.0.0.1:8444/activity.html";
    // The server's clock in seconds since 1970; none: the system clock.
    std::function<int64_t()> now;
  };

  explicit ActivityService(Options options);
  // Options over the message server's demo users and classes and the circle's posts.
  static Options over(const MessageServer& server, const CircleService& circle);

  // The names, after `pictureBase`, of the covers and photos of the demo activities and posts.
  std::vector<std::string> pictureNames() const;

  static bool serves(const std::string& requestName);
  // The answer to one request of `userId`, or none when the request is the circle's to answer.
  std::optional<MessageServer::ServiceReply> handle(const std::string& requestName, const std::string& body,
                                                    int64_t userId);
  MessageServer::Service asService();

  // The stored activity `actId` (a copy), or none.
  std::shared_ptr<QKLAmusement> activity(int64_t actId) const;
  std::vector<int64_t> activityIds() const;
  int64_t now() const;

 private:
  struct Stored {
    std::shared_ptr<QKLAmusement> record;
    std::vector<int64_t> classIds;
    int32_t viewCount = 0;
  };
  struct DemoFeed {
    int64_t actId = 0;
    std::shared_ptr<QKLFeed> feed;  // its likeCount: the likes from before the demo users
    std::vector<int64_t> likers;    // the users who like it, newest first
  };
  using Reply = MessageServer::ServiceReply;

  void seed();
  Stored* find(int64_t actId);
  std::vector<int64_t> classesOfUser(int64_t userId) const;
  bool readOnly(const Stored& stored, int64_t userId) const;
  bool withinDays(const Stored& stored) const;
  // The posts of an activity, newest first: the circle's and the demo ones.
  // The posts of an activity as `viewerId` sees them, newest first.
  std::vector<std::shared_ptr<QKLFeed>> feedsOf(int64_t actId, int64_t viewerId) const;
  std::shared_ptr<QKLAmusement> answerRecord(const Stored& stored, int64_t classId) const;
  std::shared_ptr<QKLShare> shareOf(const QKLAmusement& record) const;
  std::vector<int64_t> feedClasses(const QKLFeed& feed) const;
  // The activity a feed was posted for; 0 when none.
  int64_t activityOfFeed(int64_t feedId) const;

  Reply myList(const std::string& body, int64_t userId);
  Reply getOne(const std::string& body, int64_t userId);
  Reply post(const std::string& body, int64_t userId);
  Reply modify(const std::string& body, int64_t userId);
  Reply remove(const std::string& body, int64_t userId);
  Reply statistics(const std::string& body, int64_t userId);
  Reply feedList(const std::shared_ptr<QKLGetFeedListReq>& request, int64_t userId);
  std::optional<Reply> guardFeedAction(int64_t actId, int64_t userId);
  std::optional<std::string> checkInfo(const QKLAmusementInfo& info, int64_t userId) const;

  const Options options_;
  mutable std::recursive_mutex mutex_;
  std::vector<Stored> activities_;     // guarded by mutex_
  std::vector<DemoFeed> demoFeeds_;    // guarded by mutex_
  int64_t nextActId_ = 100;            // guarded by mutex_
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_CIRCLE_ACTIVITYSERVICE_H_
