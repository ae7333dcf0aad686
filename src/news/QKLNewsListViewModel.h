#ifndef QKL_NEWS_QKLNEWSLISTVIEWMODEL_H_
#define QKL_NEWS_QKLNEWSLISTVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Error.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "news/NewsServices.h"

class QKLCommonPageContext;
class QKLNews;

namespace qkl {

// The rows of one news list: the articles of a category, the visitor's home list of the top ten,
// or the user's collected articles, page by page.
//
// hasMore stays none until the first load ends; the screen redraws on every assignment of it
// (equal values too). error carries every failed load. A load keeps the mode it was started
// with (refresh or load-more) and the cursor it sent; a refresh cancels a load under way, whose
// signal then completes without rows. Collected state changed anywhere (the hub) is followed: the
// row's flag follows, and on the collected list the row leaves.
// Main thread only.
class QKLNewsListViewModel : public ReactiveViewModel {
 public:
  using NewsList = std::vector<std::shared_ptr<QKLNews>>;

  explicit QKLNewsListViewModel(NewsServices services);
  ~QKLNewsListViewModel() override;

  // On subscription sends one request (the top ten on the visitor's home list, else a page); the
  // new rows, then completion, or the request's error. While a load-more runs, another load-more
  // completes at once without a request.
  Signal<NewsList> getNewsList();
  // Collects (YES) or uncollects one article. The record's flag changes at once; a failure puts
  // it back, re-assigns hasMore (the row redraws) and shows the error. Completes on success.
  Signal<bool> collect(bool flag, std::shared_ptr<QKLNews> news);
  // The visitor's home list: role 7, no category, not the collected list.
  bool needShowTableHeaderView() const;

  const NewsList& newsList() const { return newsList_; }
  const std::shared_ptr<QKLCommonPageContext>& context() const { return context_; }
  const Property<std::optional<bool>>& hasMore() const { return hasMore_; }
  const Property<std::optional<Error>>& error() const { return error_; }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  bool isCollectList() const { return isCollectList_; }
  void setIsCollectList(bool value) { isCollectList_ = value; }
  int64_t categoryId() const { return categoryId_; }
  void setCategoryId(int64_t value) { categoryId_ = value; }
  bool isLoading() const { return static_cast<bool>(load_); }

 private:
  struct Load;
  void finish(const std::shared_ptr<Load>& load);
  void followCollect(const std::shared_ptr<QKLNews>& news);
  // Re-assigns hasMore with its own value so the screen redraws; nothing before the first load.
  void redraw();

  const NewsServices services_;
  NewsList newsList_;
  std::shared_ptr<QKLCommonPageContext> context_;
  Property<std::optional<bool>> hasMore_{std::nullopt};
  Property<std::optional<Error>> error_{std::nullopt};
  bool loadMore_ = false;
  bool isCollectList_ = false;
  int64_t categoryId_ = 0;
  std::shared_ptr<Load> load_;  // the load under way
  ScopedDisposable requests_;
  ScopedDisposable hub_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NEWS_QKLNEWSLISTVIEWMODEL_H_
