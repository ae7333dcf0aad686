#ifndef QKL_NEWS_SCREENS_QKLNEWSCOMMENTCONTROLLER_H_
#define QKL_NEWS_SCREENS_QKLNEWSCOMMENTCONTROLLER_H_

#include <memory>

#include <QPointer>

#include "foundation/Disposable.h"
#include "news/QKLNewsCommentViewModel.h"
#include "news/screens/NewsScreenServices.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

class QKLNews;

namespace qkl {

// The comments of one article, newest or hot, with pull-to-refresh and load-more; each list is
// kept while the other is shown. Rows like, unlike and delete.
// Main thread only.
class QKLNewsCommentController : public ViewController, public TableViewDataSource, public TableViewDelegate, public NewsRecordHolder {
 public:
  static constexpr const char* kEmpty = "暂时还没有评论哦~";

  explicit QKLNewsCommentController(NewsScreenServices services) : services_(std::move(services)) {}
  ~QKLNewsCommentController() override;

  void setNews(std::shared_ptr<QKLNews> news) override { news_ = std::move(news); }
  const std::shared_ptr<QKLNews>& news() const { return news_; }

  // 0 the newest comments, 1 the hot ones; anything else keeps the list shown. A list without
  // rows loads its first page; a loaded one shows at once.
  void switchCommentType(int type);
  // A comment just posted: it goes to the top of the newest list, which is then shown.
  void postComment(const std::shared_ptr<QKLNewsCommentDetail>& comment);
  void refresh();
  void loadMore();

  const std::shared_ptr<QKLNewsCommentViewModel>& viewModel() const { return viewModel_; }
  const std::shared_ptr<QKLNewsCommentViewModel>& viewModelNew() const { return viewModelNew_; }
  const std::shared_ptr<QKLNewsCommentViewModel>& viewModelHot() const { return viewModelHot_; }
  TableView* tableView() const { return table_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void bindViewModel(const std::shared_ptr<QKLNewsCommentViewModel>& model);
  void redraw(bool hasMore);

  NewsScreenServices services_;
  std::shared_ptr<QKLNews> news_;
  std::shared_ptr<QKLNewsCommentViewModel> viewModelHot_;
  std::shared_ptr<QKLNewsCommentViewModel> viewModelNew_;
  std::shared_ptr<QKLNewsCommentViewModel> viewModel_;
  QPointer<TableView> table_;
  // Everything bound to the list shown; it ends when another is shown.
  std::unique_ptr<ScopedDisposable> bound_;
  ScopedDisposable actions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_QKLNEWSCOMMENTCONTROLLER_H_
