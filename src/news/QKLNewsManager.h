#ifndef QKL_NEWS_QKLNEWSMANAGER_H_
#define QKL_NEWS_QKLNEWSMANAGER_H_

#include <memory>
#include <string>

#include "foundation/Subject.h"

class QKLNews;
class QKLNewsCommentDetail;

namespace qkl {

// The news screens' hub of change events: lists, the article and the comment screens announce
// what they changed here, and every open screen showing the same article or comment follows
// instead of asking the service again. A value reaches those subscribed when it is sent, on the
// sender's thread; a later subscriber gets no earlier values. The subjects never end.
// One per signed-in client, handed to the news screens. Main thread only.
class QKLNewsManager {
 public:
  // The article whose isCollected holds its new state, after the request succeeded.
  const Subject<std::shared_ptr<QKLNews>>& newsCollect() const { return newsCollect_; }
  // A comment with only commentId and isLiked (the new state) set, after the request succeeded.
  const Subject<std::shared_ptr<QKLNewsCommentDetail>>& isLike() const { return isLike_; }
  // The deleted comment.
  const Subject<std::shared_ptr<QKLNewsCommentDetail>>& deleteComment() const { return deleteComment_; }
  // "post comment" after a comment was posted.
  const Subject<std::string>& postComment() const { return postComment_; }

 private:
  Subject<std::shared_ptr<QKLNews>> newsCollect_;
  Subject<std::shared_ptr<QKLNewsCommentDetail>> isLike_;
  Subject<std::shared_ptr<QKLNewsCommentDetail>> deleteComment_;
  Subject<std::string> postComment_;
};

}  // namespace qkl

#endif  // QKL_NEWS_QKLNEWSMANAGER_H_
