#ifndef QKL_COMMON_FEEDLIKELINE_H_
#define QKL_COMMON_FEEDLIKELINE_H_

#include <cstdint>
#include <memory>
#include <vector>

class QKLLinkText;
class QKLUserInfo;

namespace qkl {

// The like line of a post, which the class circle's and the activities' post rows show alike:
// the likers' names with their role tags, "，" between them, each a link to its user when
// `canViewUserInfo` (else styled alike and opening nothing). With `showAll` NO and more than
// `most` likers, only the first `most` names, then "等N人" (N all likers) as one link without a
// target. None when nobody likes the post.
// A user's name with its role tag as the post rows show it in the like line and the comments: a
// link to the user when `canViewUserInfo`, else styled alike and opening nothing.
std::shared_ptr<QKLLinkText> feedUserName(const QKLUserInfo* user, bool canViewUserInfo);

std::shared_ptr<QKLLinkText> feedLikeLine(const std::vector<std::shared_ptr<QKLUserInfo>>* likers, bool showAll, int64_t most,
                                          bool canViewUserInfo);

}  // namespace qkl

#endif  // QKL_COMMON_FEEDLIKELINE_H_
