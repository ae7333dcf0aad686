#ifndef QKL_NEWS_QKLNEWSCOMMENTVIEWMODEL_H_
#define QKL_NEWS_QKLNEWSCOMMENTVIEWMODEL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Error.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "news/NewsServices.h"

class QKLCommonPageContext;
class QKLNews;
class QKLNewsCommentDetail;

namespace qkl {

class TextMeasurer;

// The comments of one article, newest (type 0) or hot (type 1), page by page.
//
// hasMore and commentList stay none until the first page; the screen redraws on every
// assignment of hasMore (equal values too), error carries every failed load. Each load keeps the
// mode and the cursor it started with; a refresh cancels a load under way, whose signal then
// completes without rows. Likes and deletions announced on the hub are followed in this list.
// Main thread only.
class QKLNewsCommentViewModel : public ReactiveViewModel {
 public:
  using CommentList = std::vector<std::shared_ptr<QKLNewsCommentDetail>>;

  QKLNewsCommentViewModel(NewsServices services, std::shared_ptr<QKLNews> news, uint32_t type);
  ~QKLNewsCommentViewModel() override;

  // On subscription asks one page (the first, or the next when loadMore is set); the list as it
  // then stands, then completion, or the request's error. A load-more while a load runs
  // completes at once without a request.
  Signal<CommentList> getCommentList();
  // Likes (YES) or unlikes one comment. The outcome is announced on the hub; a failure redraws
  // the list (the row shows the stored state again), shows the error and is passed on.
  Signal<bool> like(bool flag, int64_t commentId);
  // Asks "确认删除该评论?"; on "确认" deletes the comment. Completes on cancel and on success,
  // fails on failure (the error shown), so a caller's button can work again.
  Signal<bool> deleteComment(std::shared_ptr<QKLNewsCommentDetail> comment);
  // Puts a just-posted comment at the top of the list and redraws.
  void insertPostedComment(std::shared_ptr<QKLNewsCommentDetail> comment);

  uint32_t type() const { return type_; }
  const std::shared_ptr<QKLNews>& news() const { return news_; }
  const std::optional<CommentList>& commentList() const { return commentList_; }
  bool isEmpty() const { return !commentList_ || commentList_->empty(); }
  const std::shared_ptr<QKLCommonPageContext>& context() const { return context_; }
  const Property<std::optional<bool>>& hasMore() const { return hasMore_; }
  const Property<std::optional<Error>>& error() const { return error_; }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  bool isLoading() const { return static_cast<bool>(load_); }

  // The row height of `comment` at `width`: its text's height at the comment label's width plus
  // the row's fixed parts. Kept per comment and width while the comment's text stays the same.
  double heightForComment(const QKLNewsCommentDetail& comment, double width, const TextMeasurer* measurer);

  static constexpr double kTextFont = 15;
  static constexpr double kTextX = 64;
  static constexpr double kRightMargin = 12;
  static constexpr double kFixedHeight = 45 + 10 + 17 + 10;
  // The row height without a cache: the comment text wrapped at width - kTextX - kRightMargin.
  static double measureHeight(const QKLNewsCommentDetail& comment, double width, const TextMeasurer* measurer);

 private:
  struct Load;
  void followLike(const std::shared_ptr<QKLNewsCommentDetail>& change);
  void followDelete(const std::shared_ptr<QKLNewsCommentDetail>& deleted);
  void redraw();

  const NewsServices services_;
  const std::shared_ptr<QKLNews> news_;
  const uint32_t type_;
  std::optional<CommentList> commentList_;
  std::shared_ptr<QKLCommonPageContext> context_;
  Property<std::optional<bool>> hasMore_{std::nullopt};
  Property<std::optional<Error>> error_{std::nullopt};
  bool loadMore_ = false;
  std::shared_ptr<Load> load_;
  struct Height {
    const QKLNewsCommentDetail* comment = nullptr;
    size_t textSize = 0;
    double height = 0;
  };
  std::map<std::pair<int64_t, double>, Height> heights_;
  ScopedDisposable requests_;
  ScopedDisposable hub_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NEWS_QKLNEWSCOMMENTVIEWMODEL_H_
