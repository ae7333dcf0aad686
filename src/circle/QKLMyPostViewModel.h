#ifndef QKL_CIRCLE_QKLMYPOSTVIEWMODEL_H_
#define QKL_CIRCLE_QKLMYPOSTVIEWMODEL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "circle/CircleServices.h"
#include "circle/FeedPaging.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "protocol/circle/CircleTypes.h"

namespace qkl {

// One user's posts (the album), page by page, with the days since the user joined. In the
// signed-in user's own album the posts in progress come first, stored posts and newly collected
// posts enter at the top, and un-collected posts of others leave; another user's album only
// changes its listed posts in place. Answers for another user store, and pages overtaken by a
// later refresh, are dropped.
// Main thread only.
class QKLMyPostViewModel : public ReactiveViewModel, public std::enable_shared_from_this<QKLMyPostViewModel> {
 public:
  using Feeds = std::vector<std::shared_ptr<QKLFeed>>;

  static std::shared_ptr<QKLMyPostViewModel> create(CircleServices services);

  // One page of `userId`'s posts (continuing when loadMore is set now); sends the page's feeds
  // and completes, or fails keeping the list (hasMore becomes true).
  Signal<Feeds> fetchUserRecordList(int64_t userId);

  int64_t userId() const { return userId_; }
  void setUserId(int64_t userId) { userId_ = userId; }
  bool isOwnList() const;
  size_t feedListCount() const;
  // The posts in progress (own album only), then the fetched ones.
  std::shared_ptr<QKLFeed> feedForIndex(size_t row) const;
  const Feeds& favoriteList() const { return favoriteList_; }
  int64_t joinTime() const { return joinTime_; }
  // Days recorded at `nowSeconds` (at least 1), as text.
  std::string userJoinToday(int64_t nowSeconds) const;
  std::string userJoinToday() const;

  // Row heights by post (placeholders by uuid); -1 when none is kept.
  void cacheHeight(double height, size_t row);
  double heightInCache(size_t row) const;

  bool loadMore() const { return paging_.loadMore(); }
  void setLoadMore(bool loadMore) { paging_.setLoadMore(loadMore); }
  std::optional<bool> hasMore() const { return hasMore_.value(); }
  Signal<std::optional<bool>> hasMoreSignal() const { return hasMore_.values(); }
  // true each time the list changed here and the screen redraws.
  Signal<bool> fetchFeedListSignal() const { return changed_.signal(); }

 private:
  explicit QKLMyPostViewModel(CircleServices services) : services_(std::move(services)) {}
  void start();
  void updated(const std::shared_ptr<QKLFeed>& feed);
  void removeFeedId(int64_t feedId);
  static std::string heightKey(const QKLFeed& feed);

  const CircleServices services_;
  int64_t userId_ = 0;
  Feeds favoriteList_;
  std::map<std::string, double> heightCaches_;
  FeedPaging paging_;
  int64_t joinTime_ = 0;
  Property<std::optional<bool>> hasMore_;
  Subject<bool> changed_;
  ScopedDisposable listeners_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_QKLMYPOSTVIEWMODEL_H_
