#ifndef QKL_COMMON_FEEDACTIONVIEWMODEL_H_
#define QKL_COMMON_FEEDACTIONVIEWMODEL_H_

#include <cstdint>
#include <memory>

#include "protocol/circle/CircleTypes.h"

namespace qkl {

// The feed requests of a screen that hosts feed rows, offered by its view model. The rows have
// already changed what the user sees when they call these; the view model sends the request.
class FeedActionViewModel {
 public:
  virtual ~FeedActionViewModel() = default;
  virtual void likeFeed(int64_t feedId, bool like) = 0;
  virtual void commentFeed(int64_t feedId, std::shared_ptr<QKLComment> comment, std::shared_ptr<QKLUserInfo> reply) = 0;
  virtual void collectFeed(int64_t feedId, bool collected) = 0;
  virtual void deleteFeed(int64_t feedId) = 0;
  virtual void deleteComment(int64_t commentId) = 0;
};

// Told by a post's rows after the user acted on it; each default does nothing.
class FeedLayoutManagerDelegate {
 public:
  virtual ~FeedLayoutManagerDelegate() = default;
  virtual void feedLike(bool liked) {}
  virtual void feedComment() {}
  virtual void deleteFeed() {}
};

}  // namespace qkl

#endif  // QKL_COMMON_FEEDACTIONVIEWMODEL_H_
