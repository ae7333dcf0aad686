#ifndef QKL_CIRCLE_CLASSCIRCLEVIEWMODEL_H_
#define QKL_CIRCLE_CLASSCIRCLEVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "circle/CircleServices.h"
#include "circle/FeedPaging.h"
#include "common/FeedActionViewModel.h"
#include "circle/FeedRequests.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "protocol/circle/CircleTypes.h"

namespace qkl {

// The class-circle tab's model: the circle's feeds page by page, the last list kept in the user
// store ("ClassCircleViewModel_fetchedFeeds") so the tab shows something at once, the user's own
// posts still on their way in front, an unread row for replies and likes, and the feed requests
// of the rows. It follows the feed channels, the my-feed counts and role switches.
//
// Rows are described without Qt: the screen turns each into a row layout.
//
// Each request belongs to the user store open when it was sent; an answer that arrives once
// another store is open, or that a later refresh has overtaken, is dropped and changes nothing.
// A failed like, collection or comment deletion is undone and announced on the update channel;
// a failed feed deletion reloads the first page; every failure is told on failures().
// Main thread only.
class ClassCircleViewModel : public ReactiveViewModel,
                             public FeedActionViewModel,
                             public std::enable_shared_from_this<ClassCircleViewModel> {
 public:
  using Feeds = std::vector<std::shared_ptr<QKLFeed>>;
  static constexpr const char* kCacheKey = "ClassCircleViewModel_fetchedFeeds";

  struct Row {
    enum class Kind { kUnread, kFeed };
    Kind kind = Kind::kFeed;
    std::shared_ptr<QKLFeed> feed;           // kFeed
    bool sendFailed = false;                 // a placeholder the queue gave up
    std::shared_ptr<VQCount> unread;         // kUnread
  };

  static std::shared_ptr<ClassCircleViewModel> create(CircleServices services);
  ~ClassCircleViewModel() override;

  // One page of the activity's feeds (0: the class circle), continuing the list when loadMore
  // is set now. Sent when subscribed; completes once the answer is merged, or fails with the
  // request's error (hasMore becomes false, nothing else changes).
  Signal<bool> fetchFeedListWithActID(int64_t actID);

  // FeedActionViewModel
  void likeFeed(int64_t feedId, bool like) override;
  void commentFeed(int64_t feedId, std::shared_ptr<QKLComment> comment, std::shared_ptr<QKLUserInfo> reply) override;
  void collectFeed(int64_t feedId, bool collected) override;
  void deleteFeed(int64_t feedId) override;
  void deleteComment(int64_t commentId) override;

  void reLayout();
  bool isSendFailed(const QKLFeed& placeholder) const;
  // True when a row shows a feed (the empty tip goes).
  bool hasFeed() const;
  void saveFeed();
  void restoreFeed();

  const std::vector<Row>& rows() const { return rows_; }
  // Changes each time the rows of the listed posts (those after the head rows) are made anew;
  // while it stays, they are the same rows. The head rows may change without it.
  uint64_t listRevision() const { return listRevision_; }
  // How many rows come before the listed posts' (the unread row and the posts on their way).
  size_t headRowCount() const { return rows_.size() - (fetchedFeeds_ ? fetchedFeeds_->size() : 0); }
  const std::shared_ptr<Feeds>& fetchedFeeds() const { return fetchedFeeds_; }
  const std::shared_ptr<VQCount>& unreadMessageCount() const { return unread_; }
  bool loadMore() const { return paging_.loadMore(); }
  void setLoadMore(bool loadMore) { paging_.setLoadMore(loadMore); }
  std::optional<bool> hasMore() const { return hasMore_.value(); }
  Signal<std::optional<bool>> hasMoreSignal() const { return hasMore_.values(); }
  // Each change of the rows: the post whose rows changed, or nullptr when the list did.
  Signal<std::shared_ptr<QKLFeed>> fetchFeedListSignal() const { return changed_.signal(); }
  // The text of each failed request.
  Signal<std::string> failures() const { return failures_.signal(); }
  const CircleServices& services() const { return services_; }

 private:
  explicit ClassCircleViewModel(CircleServices services);
  void start();
  // Sends `request` for the current user store; `handle` gets the reply only while this model
  // lives and that store is still open.
  using Handler = std::function<void(ClassCircleViewModel&, const std::shared_ptr<ProtocolStruct>&)>;
  Signal<bool> sendForThisUser(std::shared_ptr<ProtocolStruct> request, Handler handle);
  void merge(const QKLGetFeedListRsp& reply, bool loadMore);
  std::shared_ptr<QKLFeed> fetchedFeed(int64_t feedId) const;
  void updated(const std::shared_ptr<QKLFeed>& feed);
  // The rows before the listed posts: the unread row and the user's posts on their way.
  std::vector<Row> headRows();
  // Those rows again, the listed posts' rows left as they are (unless the head's length changed).
  // False when the head rows came out as they were.
  bool reLayoutHead();

  const CircleServices services_;
  std::shared_ptr<Feeds> fetchedFeeds_;
  FeedPaging paging_;
  Property<std::optional<bool>> hasMore_;
  std::shared_ptr<VQCount> unread_;
  std::vector<std::string> fakeActFeedIds_;  // uuids of activity placeholders
  std::vector<Row> rows_;
  uint64_t listRevision_ = 0;
  Subject<std::shared_ptr<QKLFeed>> changed_;
  Subject<std::string> failures_;
  std::unique_ptr<FeedRequests> requests_;
  ScopedDisposable listeners_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_CLASSCIRCLEVIEWMODEL_H_
