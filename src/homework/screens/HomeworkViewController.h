#ifndef QKL_HOMEWORK_SCREENS_HOMEWORKVIEWCONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_HOMEWORKVIEWCONTROLLER_H_

#include <QPointer>
#include <functional>
#include <memory>

#include "common/RouteValue.h"
#include "common/screens/PagedListControls.h"
#include "common/screens/QKLPayGuide.h"
#include "foundation/Disposable.h"
#include "homework/HomeworkViewModel.h"
#include "homework/screens/HomeworkScreenServices.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

// The homework list: one class's homework, the user's own over all classes (class 0), or only the
// user's unconfirmed homework. Loads its first page once it first shows, then on a pull, a scroll
// to the end and a purchase. Parents confirm homework, teachers open its completion status and
// publish, creators delete; the reminder row leads to the tip page, the composer or the
// unconfirmed list; the buy guide covers the list while the paid service is not opened.
// Main thread only.
class HomeworkViewController : public ViewController,
                               public TableViewDataSource,
                               public TableViewDelegate,
                               public RouteTarget {
 public:
  static constexpr const char* kReminderCell = "QKLUnreadTableViewCell";

  static std::shared_ptr<HomeworkViewController> instantiate(HomeworkScreenServices services);
  ~HomeworkViewController() override;

  // Before the view loads.
  void setClassId(int64_t classId) { classId_ = classId; }
  void setIsMyUnchecked(bool unchecked) { isMyUnchecked_ = unchecked; }
  void setRouteValue(const std::string& name, const RouteValue& value) override;
  void setDidConfirmHomework(std::function<void(int64_t)> block) { didConfirmHomework_ = std::move(block); }

  int64_t classId() const { return classId_; }
  bool isMyUnchecked() const { return isMyUnchecked_; }
  const std::shared_ptr<HomeworkViewModel>& viewModel() const { return viewModel_; }
  QKLPayGuide* guide() const { return guide_; }
  TableView* tableView() const { return table_; }

  // The pull and load-more controls (what a pull and a scroll to the end start).
  PagedListControls* paging() const { return paging_.get(); }
  void removeGuideView();
  void openComposer();

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView& table, int section) override;
  double heightForFooter(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  explicit HomeworkViewController(HomeworkScreenServices services);
  bool showsReminder() const;
  void fetchCompleted();
  void reloadRows();
  void showEmptyView();
  void confirm(const std::shared_ptr<HomeworkRow>& row, int32_t style);
  void remove(const std::shared_ptr<HomeworkRow>& row);
  void push(std::shared_ptr<ViewController> screen);

  const HomeworkScreenServices services_;
  int64_t classId_ = 0;
  bool isMyUnchecked_ = false;
  std::shared_ptr<HomeworkViewModel> viewModel_;
  bool updated_ = false;
  bool loadingView_ = false;
  bool serviceBuySuccess_ = false;
  QPointer<QKLPayGuide> guide_;
  QPointer<TableView> table_;
  std::function<void(int64_t)> didConfirmHomework_;
  ScopedDisposable subscriptions_;
  ScopedDisposable fetching_;
  std::unique_ptr<PagedListControls> paging_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_HOMEWORKVIEWCONTROLLER_H_
