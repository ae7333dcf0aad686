#ifndef QKL_TOOLS_DEVSERVER_NEWS_NEWSSERVICE_H_
#define QKL_TOOLS_DEVSERVER_NEWS_NEWSSERVICE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/MessageServer.h"
#include "devserver/news/NewsDemo.h"

class QKLNews;
class QKLUserInfo;

namespace qkl::devserver {

// The news service: the category lists (home topics and all), the paged news of a category and
// each user's collected news, the top ten, an article's detail, its newest and hot comments, and
// the actions on them (comment, delete, like, unlike, collect, uncollect), and questions to the
// editors.
//
// What it checks as a real service would: the author, liker and collector are always the
// session's user; only a comment's author deletes it; a like or unlike counts once per user and
// never goes below 0; visitors (role 7) neither comment nor like; comments and actions on an
// unknown or deleted article answer kArticleGone; empty or overlong comments and questions are
// refused.
// Thread-safe.
class NewsService {
 public:
  static constexpr int32_t kArticleGone = 10341;
  static constexpr int32_t kNotAllowed = 3301;
  static constexpr int32_t kBadText = 3302;
  static constexpr int32_t kNoComment = 3303;
  static constexpr size_t kPageSize = 10;
  // In characters (code points).
  static constexpr size_t kMaxText = 500;
  // The credit reward a posted comment's reply carries ("pointCard").
  static constexpr const char* kCommentReward = "发表评论成功，奖励2朵小红花";

  struct Options {
    std::function<std::shared_ptr<QKLUserInfo>(int64_t userId)> userInfo;
    // Prefix of the covers and topic icons ("http://127.0.0.1:8080/demo/").
    std::string pictureBase = "http://127.0.0.1:8081/news/";
    // The article page; "?newsId=N" is added.
    std::string articlePage = "https://127.0.0.1:8444/news/article.html";
    // Seconds since 1970 at start; 0: the clock's.
    int64_t now = 0;
  };

  explicit NewsService(Options options);

  MessageServer::Service asService();

  // The questions received, oldest first, with their senders.
  std::vector<std::pair<int64_t, std::string>> questions() const;
  // Ids of the comments of `newsId`, newest first.
  std::vector<int64_t> commentIds(int64_t newsId) const;
  // The like count of one comment (-1 when unknown).
  int64_t likes(int64_t newsId, int64_t commentId) const;

 private:
  std::optional<MessageServer::ServiceReply> handle(const std::string& name, const std::string& body, int64_t userId);
  MessageServer::ServiceReply action(const std::string& body, int64_t userId);
  MessageServer::ServiceReply writeComment(const std::string& body, int64_t userId);
  // REQUIRES: mutex_ held.
  NewsDemo::Article* article(int64_t newsId);
  std::shared_ptr<QKLNews> record(const NewsDemo::Article& article, int64_t userId) const;
  bool isCollected(int64_t userId, int64_t newsId) const;
  int32_t roleOf(int64_t userId) const;

  const Options options_;
  mutable std::mutex mutex_;
  NewsDemo data_;                                       // guarded by mutex_
  std::vector<std::pair<int64_t, std::string>> questions_;  // guarded by mutex_
  int64_t nextCommentId_ = 1000;                        // guarded by mutex_
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_NEWS_NEWSSERVICE_H_
