#ifndef QKL_NEWS_SCREENS_QKLNEWSLISTCONTROLLER_H_
#define QKL_NEWS_SCREENS_QKLNEWSLISTCONTROLLER_H_

#include <cstdint>
#include <memory>

#include <QPointer>

#include "common/RouteValue.h"
#include "common/screens/QKLTopicCollectionView.h"
#include "foundation/Disposable.h"
#include "news/QKLNewsListCellHeight.h"
#include "news/QKLNewsListViewModel.h"
#include "news/screens/NewsScreenServices.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {


class View;

// One news list: a category's articles, the user's collected articles, or, for the visitor
// without a category, the top ten under the banners and the topic grid. Pull-to-refresh
// replaces the rows, load-more appends a page; a row opens its article.
// Main thread only.
class QKLNewsListController : public ViewController, public TableViewDataSource, public TableViewDelegate, public RouteTarget {
 public:
  static constexpr const char* kSectionTitle = "热门文章精选";
  static constexpr const char* kEmpty = "暂无资讯";
  static constexpr const char* kEmptyCollected = "暂无收藏内容";

  explicit QKLNewsListController(NewsScreenServices services) : services_(std::move(services)) {}
  ~QKLNewsListController() override;

  bool isCollected() const { return isCollected_; }
  void setIsCollected(bool collected) { isCollected_ = collected; }
  int64_t categoryId() const { return categoryId_; }
  void setCategoryId(int64_t id) { categoryId_ = id; }
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // Recomputes the header's height after the current event (banners, grid).
  void updateHeaderViewUI();
  // The pull-to-refresh action, as the control fires it.
  void refresh();
  // The load-more action, as the table's end fires it.
  void loadMoreNews();

  TableView* tableView() const { return table_; }
  const std::shared_ptr<QKLNewsListViewModel>& viewModel() const { return viewModel_; }
  QWidget* headerView() const { return headerView_; }
  QKLTopicCollectionView* topicsView() const { return topicsView_; }

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView& table, int section) override;
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void redraw(bool hasMore);
  void layoutHeader();
  std::string pageEventId() const { return isCollected_ ? "news_collection_page" : "news_page"; }

  NewsScreenServices services_;
  bool isCollected_ = false;
  int64_t categoryId_ = 0;
  std::shared_ptr<QKLNewsListViewModel> viewModel_;
  QKLNewsListHeights heights_;
  QPointer<TableView> table_;
  QPointer<QWidget> headerView_;
  QPointer<QWidget> bannerView_;
  QPointer<QKLTopicCollectionView> topicsView_;
  BannerStrip banner_;
  double topicsViewHeight_ = 0;
  ScopedDisposable following_;
  ScopedDisposable loads_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_QKLNEWSLISTCONTROLLER_H_
