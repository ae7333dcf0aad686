/*
 * Edits feeds in memory and hands the same object back, so callers holding that pointer see the
 * change at once. The short overloads for comments and likes look up the login user and pass it to
 * the longer overloads, where the edit is made. Missing comment or like lists are created on
 * demand, and a null feed comes back as null. Nothing here saves or sends the result; that is left
 * to the caller.
 */
#include "circlemodel/FeedProvdier.h"

#include <algorithm>

#include "foundation/Clock.h"
#include "foundation/Uuid.h"
#include "storage/QKLUserProfileManager.h"

namespace {

std::shared_ptr<QKLUserInfo> loginUser() { return QKLUserProfileManager::sharedManager().loginUser(); }

}  // namespace

std::shared_ptr<QKLFeed> FeedProvdier::createFeedWithContent(std::shared_ptr<QKLLinkText> content,
                                                             const std::vector<std::string>& photos) {
  auto feed = std::make_shared<QKLFeed>();
  feed->setFeedId(0);
  feed->setContent(std::move(content));
  feed->setUser(loginUser());
  feed->setCreateTime(qkl::nowSeconds());
  // The feed id is 0 for now, so this UUID is what identifies the placeholder;
  // QKLFeedManager::fakeFeedWithFakeId looks it up by this value.
  feed->setUuid(qkl::lowercaseUuidString());
  feed->setPhotoList(std::make_shared<std::vector<std::string>>(photos));
  return feed;
}

std::shared_ptr<QKLFeed> FeedProvdier::udpateFeed(std::shared_ptr<QKLFeed> feed, const std::string& addCommentString,
                                                  std::shared_ptr<QKLUserInfo> reply) {
  // Returns before loginUser(), so a null feed does not touch the profile.
  if (!feed) return feed;
  return udpateFeed(std::move(feed), addCommentString, std::move(reply), loginUser());
}

std::shared_ptr<QKLFeed> FeedProvdier::udpateFeed(std::shared_ptr<QKLFeed> feed, const std::string& addCommentString,
                                                  std::shared_ptr<QKLUserInfo> reply, std::shared_ptr<QKLUserInfo> author) {
  if (!feed) return feed;
  // The push_back below goes through commentList(), so the list must exist by then.
  if (!feed->commentList()) feed->setCommentList(std::make_shared<std::vector<std::shared_ptr<QKLComment>>>());
  auto comment = std::make_shared<QKLComment>();
  comment->setCommentId(0);
  comment->setUser(std::move(author));
  auto content = std::make_shared<QKLLinkText>();
  content->setText(addCommentString);
  comment->setContent(std::move(content));
  comment->setReply(std::move(reply));
  comment->setFeedId(0);
  comment->setCreateTime(qkl::nowSeconds());
  feed->commentList()->push_back(std::move(comment));
  return feed;
}

std::shared_ptr<QKLFeed> FeedProvdier::udpateFeed(std::shared_ptr<QKLFeed> feed,
                                                  const std::shared_ptr<QKLComment>& delComment) {
  if (!feed || !feed->commentList() || !delComment) return feed;
  // Null entries are skipped by the check before isEqual and stay in the list.
  std::erase_if(*feed->commentList(), [&](const std::shared_ptr<QKLComment>& comment) {
    return comment && comment->isEqual(*delComment);
  });
  return feed;
}

std::shared_ptr<QKLFeed> FeedProvdier::udpateFeed(std::shared_ptr<QKLFeed> feed, bool like) {
  if (!feed) return feed;
  return udpateFeed(std::move(feed), like, loginUser());
}

std::shared_ptr<QKLFeed> FeedProvdier::udpateFeed(std::shared_ptr<QKLFeed> feed, bool like, const std::shared_ptr<QKLUserInfo>& user) {
  if (!feed) return feed;
  feed->setIsLiked(like);
  // Created for an unlike as well, because the reference below needs a list in both branches.
  if (!feed->likeList()) feed->setLikeList(std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>());
  auto& likes = *feed->likeList();
  if (like && user) {
    // A second like of the same user (a double tap, a stale row) is no new like.
    const bool alreadyLiked = std::any_of(likes.begin(), likes.end(), [&](const std::shared_ptr<QKLUserInfo>& liker) {
      return liker && liker->isEqual(*user);
    });
    if (!alreadyLiked) {
      // With likes [B, C] and count 2, a like by A gives [A, B, C] and 3; repeating it changes
      // neither.
      likes.insert(likes.begin(), user);
      feed->setLikeCount(feed->likeCount() + 1);
    }
  } else {
    if (user) {
      std::erase_if(likes, [&](const std::shared_ptr<QKLUserInfo>& liker) { return liker && liker->isEqual(*user); });
    }
    // A feed whose count is already 0 (a stale copy, or a like the server never counted) stays at 0.
    feed->setLikeCount(std::max<int64_t>(0, feed->likeCount() - 1));
  }
  return feed;
}

std::shared_ptr<QKLFeed> FeedProvdier::updateFeed(std::shared_ptr<QKLFeed> feed, bool collect) {
  if (!feed) return feed;
  feed->setIsCollected(collect);
  // Collecting turns 4 into 5 and clearing turns 5 back into 4; clearing at 0 stays at 0.
  feed->setCollectedCount(collect ? feed->collectedCount() + 1 : std::max<int64_t>(0, feed->collectedCount() - 1));
  return feed;
}
