#ifndef QKL_NEWS_SCREENS_QKLTOPICTABLEVIEWCONTROLLER_H_
#define QKL_NEWS_SCREENS_QKLTOPICTABLEVIEWCONTROLLER_H_

#include <memory>

#include <QPointer>

#include "foundation/Disposable.h"
#include "news/QKLTopicTableViewModel.h"
#include "news/screens/NewsScreenServices.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

// Every news category, one row each with its icon, title, subtitle and date; a row opens the
// category. Fetched when the view loads and on each pull-to-refresh. The "newscategorylist"
// route. Main thread only.
class QKLTopicTableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr const char* kEmpty = "暂无内容";
  static constexpr double kRowHeight = 66;

  explicit QKLTopicTableViewController(NewsScreenServices services);
  ~QKLTopicTableViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void refresh();

  TableView* tableView() const { return table_; }
  const std::shared_ptr<QKLTopicTableViewModel>& viewModel() const { return viewModel_; }

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  NewsScreenServices services_;
  std::shared_ptr<QKLTopicTableViewModel> viewModel_;
  QPointer<TableView> table_;
  ScopedDisposable following_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_QKLTOPICTABLEVIEWCONTROLLER_H_
