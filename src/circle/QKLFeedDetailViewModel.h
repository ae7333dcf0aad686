#ifndef QKL_CIRCLE_QKLFEEDDETAILVIEWMODEL_H_
#define QKL_CIRCLE_QKLFEEDDETAILVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "circle/CircleServices.h"
#include "circle/FeedRequests.h"
#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "protocol/circle/CircleTypes.h"

namespace qkl {

// One post with all its comments: loaded from the server by id, kept up to date from the update
// channel, and the rows' requests. Main thread only.
class QKLFeedDetailViewModel : public FeedActionViewModel, public std::enable_shared_from_this<QKLFeedDetailViewModel> {
 public:
  // The error of an answer that holds no post (deleted meanwhile).
  static constexpr const char* kNoFeedText = "该动态已被删除";

  static std::shared_ptr<QKLFeedDetailViewModel> create(CircleServices services, int64_t feedId);

  // Loads the post; completes once it is shown, or fails with the request's error (kNoFeedText
  // when the answer holds no post).
  Signal<bool> fetchFeed();
  const std::shared_ptr<QKLFeed>& feed() const { return feed_; }
  int64_t feedId() const { return feedId_; }
  // The post changed here or elsewhere.
  Signal<bool> reloadSignal() const { return reload_.signal(); }
  Signal<std::string> failures() const { return failures_.signal(); }
  // The post was deleted on the server: the screen closes (the value: animated).
  Signal<bool> popSignal() const { return pop_.signal(); }

  void likeFeed(int64_t feedId, bool like) override { requests_->likeFeed(feedId, like); }
  void commentFeed(int64_t feedId, std::shared_ptr<QKLComment> comment, std::shared_ptr<QKLUserInfo> reply) override {
    requests_->commentFeed(feedId, std::move(comment), std::move(reply));
  }
  void collectFeed(int64_t feedId, bool collected) override { requests_->collectFeed(feedId, collected); }
  void deleteFeed(int64_t feedId) override { requests_->deleteFeed(feedId); }
  void deleteComment(int64_t commentId) override { requests_->deleteComment(commentId); }

 private:
  QKLFeedDetailViewModel(CircleServices services, int64_t feedId) : services_(std::move(services)), feedId_(feedId) {}
  void start();

  const CircleServices services_;
  const int64_t feedId_;
  std::shared_ptr<QKLFeed> feed_;
  std::unique_ptr<FeedRequests> requests_;
  Subject<bool> reload_;
  Subject<std::string> failures_;
  Subject<bool> pop_;
  ScopedDisposable listeners_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_QKLFEEDDETAILVIEWMODEL_H_
