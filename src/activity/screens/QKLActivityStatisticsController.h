/*
 * Declares the list of activity statistics and the detail it leads to, with the header view and
 * cell of the list. The list owns a view model, created in viewDidLoad, and keeps its table,
 * requests and callbacks tied to its own lifetime. The detail has no view model: it implements
 * ActivityRecordHolder, takes a shared record before its view loads, and serves as data source
 * from that record alone.
 */
#ifndef QKL_ACTIVITY_SCREENS_QKLACTIVITYSTATISTICSCONTROLLER_H_
#define QKL_ACTIVITY_SCREENS_QKLACTIVITYSTATISTICSCONTROLLER_H_

#include <memory>

#include <QPointer>

#include "activity/QKLActivityStatisticsModel.h"
#include "activity/screens/ActivityScreenServices.h"
#include "common/screens/QKLRatioView.h"
#include "ui/Label.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/TableViewCell.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace qkl {

class Label;
class QKLRatioView;

// The header of the statistics list: the caption and the school's number of activities.
class ActivityStatisticsView : public View {
 public:
  explicit ActivityStatisticsView(QWidget* parent = nullptr);
  // afterLoad sets the texts through these accessors; the labels are children of this view and go
  // with it.
  Label* schoolActivitys() const { return schoolActivitys_; }
  Label* number() const { return number_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* schoolActivitys_;
  Label* number_;
};

// One activity of the statistics list: its name and participation, an end tag once ended.
class QKLActivityStatisticsCell : public TableViewCell {
 public:
  // Names the cell at registration, in its constructor and when dequeuing, so all three must use
  // this constant.
  static constexpr const char* kIdentifier = "QKLActivityStatisticsCell";
  QKLActivityStatisticsCell();
  // Has to overwrite whatever the previous activity left, because the table reuses cells.
  void configCell(const QKLAmusement& activity);
  Label* title() const { return title_; }
  Label* participationRate() const { return participationRate_; }
  Label* endTag() const { return endTag_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Label* title_;
  Label* participationRate_;
  Label* endTag_;
};

// The school's activities with their participation, for its staff; an activity with figures
// (version 1) opens its statistics detail.
// Main thread only.
class QKLActivityStatisticsController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr const char* kEmpty = "还没有活动统计哦";

  explicit QKLActivityStatisticsController(ActivityScreenServices services) : services_(std::move(services)) {}
  ~QKLActivityStatisticsController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // Both calls only start a request; the rows change later, when the view model's hasMore signal
  // reaches afterLoad.
  void refresh();
  void loadMore();

  TableView* tableView() const { return table_; }
  ActivityStatisticsView* statisticsView() const { return statisticsView_; }
  const std::shared_ptr<QKLActivityStatisticsModel>& viewModel() const { return viewModel_; }

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  // Fits the cell's fixed layout, whose second line ends at y 34 + 18 = 52.
  double heightForRow(TableView&, const IndexPath&) override { return 60; }
  double heightForFooter(TableView&, int) override { return 0.1; }
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void afterLoad(bool hasMore);

  ActivityScreenServices services_;
  // Null until viewDidLoad.
  std::shared_ptr<QKLActivityStatisticsModel> viewModel_;
  // The widget may be deleted by Qt before a callback runs, so callbacks test this pointer first.
  QPointer<TableView> table_;
  // Null until a load has brought at least one activity.
  QPointer<ActivityStatisticsView> statisticsView_;
  // Holds the one subscription to hasMore, while loads_ collects a subscription for each request
  // sent.
  ScopedDisposable following_;
  ScopedDisposable loads_;
  // Callbacks keep weak pointers to this token. Members are destroyed in reverse order, so as the
  // last one it expires before the subscriptions and the view model go; keep it last.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The figures of one activity: classes taking part and not, posts, likes and comments, the
// participation ring, and the posts of each class; a class opens the activity on that class.
// Sends no request: it shows the record handed to it.
class QKLActivityStatisticsDetailController : public ViewController,
                                              public TableViewDataSource,
                                              public TableViewDelegate,
                                              public ActivityRecordHolder {
 public:
  explicit QKLActivityStatisticsDetailController(ActivityScreenServices services) : services_(std::move(services)) {}

  // Call it before the view loads, as the header is built once in viewDidLoad. The record is
  // shared with the caller, so the class id written in didSelectRow is visible to every holder.
  void setActivity(std::shared_ptr<QKLAmusement> activity) override { amusement_ = std::move(activity); }
  const std::shared_ptr<QKLAmusement>& amusement() const { return amusement_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  TableView* tableView() const { return table_; }
  QKLRatioView* ratioView() const { return ratioView_; }
  Label* paticipateClasses() const { return paticipateClasses_; }
  Label* noPaticipateClasses() const { return noPaticipateClasses_; }

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView&, const IndexPath&) override { return 48; }
  double heightForHeader(TableView&, int) override { return 52; }
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  ActivityScreenServices services_;
  std::shared_ptr<QKLAmusement> amusement_;
  QPointer<TableView> table_;
  // This and the two labels below are null until viewDidLoad has built the header, and stay null
  // when no record was set.
  QPointer<QKLRatioView> ratioView_;
  QPointer<Label> paticipateClasses_;
  QPointer<Label> noPaticipateClasses_;
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_QKLACTIVITYSTATISTICSCONTROLLER_H_
