#ifndef QKL_CIRCLEMODEL_FEEDPROVDIER_H_
#define QKL_CIRCLEMODEL_FEEDPROVDIER_H_

#include <memory>
#include <string>
#include <vector>

#include "protocol/circle/CircleTypes.h"

// Local edits of class-circle posts, applied at once so that screens show the signed-in user's
// action before the server answers: the placeholder feed of a new post, a new comment, a comment
// deletion, a like and a collection. Each edit changes the given feed in place and returns it.
// The signed-in user is the profile's login user.
// Stateless. Main thread only (it reads the profile).
class FeedProvdier {
 public:
  // A placeholder for a post that waits in the task queue: feed id 0, the signed-in user as
  // author, created now (whole seconds), a fresh lower-case UUID, a copy of `photos` (local file
  // URLs of the staged images).
  static std::shared_ptr<QKLFeed> createFeedWithContent(std::shared_ptr<QKLLinkText> content,
                                                        const std::vector<std::string>& photos);

  // Appends the signed-in user's comment (id 0, not stored yet) with `text`, answering `reply`
  // (or nobody); creates the comment list when missing. The comment count stays as it was.
  static std::shared_ptr<QKLFeed> udpateFeed(std::shared_ptr<QKLFeed> feed, const std::string& addCommentString,
                                             std::shared_ptr<QKLUserInfo> reply);
  // The same, written by `author` (a screen that knows the signed-in user without the profile).
  static std::shared_ptr<QKLFeed> udpateFeed(std::shared_ptr<QKLFeed> feed, const std::string& addCommentString,
                                             std::shared_ptr<QKLUserInfo> reply, std::shared_ptr<QKLUserInfo> author);
  // Removes every comment equal to `delComment` field by field.
  static std::shared_ptr<QKLFeed> udpateFeed(std::shared_ptr<QKLFeed> feed, const std::shared_ptr<QKLComment>& delComment);
  // Sets or clears the signed-in user's like: a like puts the user first in the like list and
  // counts one up; an unlike removes every entry of the user and counts one down, never below 0.
  static std::shared_ptr<QKLFeed> udpateFeed(std::shared_ptr<QKLFeed> feed, bool like);
  // The same for `user` (a screen that knows the signed-in user without the profile).
  static std::shared_ptr<QKLFeed> udpateFeed(std::shared_ptr<QKLFeed> feed, bool like, const std::shared_ptr<QKLUserInfo>& user);
  // Sets or clears the collection, counting one up or down; the count never goes below 0.
  static std::shared_ptr<QKLFeed> updateFeed(std::shared_ptr<QKLFeed> feed, bool collect);
};

#endif  // QKL_CIRCLEMODEL_FEEDPROVDIER_H_
