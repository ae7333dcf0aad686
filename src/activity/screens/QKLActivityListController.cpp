/*
 * Lists activities in a table fed by one view model, with pull to refresh, further loads on
 * scrolling and a bar button that depends on the user's role. refresh() and loadMore() only start
 * a fetch; its rows are shown when the view model's hasMore signal reports a value, which runs
 * afterLoad(). viewDidLoad() makes these connections and then triggers the first refresh. The
 * callbacks capture a raw `this`, so they also hold a weak pointer to alive_ and do nothing once
 * it has expired.
 */
#include "activity/screens/QKLActivityListController.h"

#include "activity/QKLActivityManager.h"
#include "activity/screens/QKLActivityCell.h"
#include "common/screens/FeatureGuideView.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationBar.h"
#include "ui/Geometry.h"
#include "ui/NavigationController.h"

namespace qkl {
namespace {

constexpr int32_t kTeacher = 1;
constexpr int32_t kStaff = 3;

}  // namespace

QKLActivityListController::~QKLActivityListController() { *alive_ = false; }

void QKLActivityListController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  // cellForRow() casts what it dequeues under this identifier to QKLActivityCell without a check,
  // so the factory given here must go on making that type.
  table_->registerCell(QKLActivityCell::kIdentifier, [] { return new QKLActivityCell; });
  table_->setBackgroundColor(colorWithRGB(0xF2F2F2));
  table_->setSeparatorsVisible(false);
  setView(table_);
}

void QKLActivityListController::viewDidLoad() {
  if (title().empty()) setTitle("班级活动");
  // Made before the table gets its data source, since numberOfRows() uses the view model without a
  // null check.
  viewModel_ = std::make_shared<QKLActivityListViewModel>(services_.model);
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->setTableFooterView(new QWidget());
  std::weak_ptr<bool> alive = alive_;

  following_ += viewModel_->hasMore().changes().subscribeNext([this, alive](const std::optional<bool>& hasMore) {
    if (!alive.expired() && hasMore) afterLoad(*hasMore);
  });
  ScrollAttachment* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh);
  pull->setActionHandler([this, alive] {
    if (!alive.expired()) refresh();
  });
  ScrollAttachment* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling);
  more->setActionHandler([this, alive] {
    if (!alive.expired()) loadMore();
  });
  // Off until a load has reported that more follows; afterLoad() sets it again each time.
  more->setEnabled(false);

  // The manager is optional. A created or updated activity loads the list again, while a deleted
  // one is taken out of the view model directly, and the table is reloaded only if that returns
  // true.
  if (const auto& manager = services_.model.manager) {
    following_ += manager->createActivitySubject().signal().subscribeNext([this, alive](const std::shared_ptr<QKLShare>& share) {
      if (!alive.expired() && share) refresh();
    });
    following_ += manager->updateActivitySubject().signal().subscribeNext([this, alive](const std::optional<int64_t>& id) {
      if (!alive.expired() && id) refresh();
    });
    following_ += manager->deleteActivitySubject().signal().subscribeNext([this, alive](const std::optional<int64_t>& id) {
      if (alive.expired() || !id || !table_) return;
      if (viewModel_->deleteActivityDataWithId(*id)) table_->reloadData();
    });
  }
  // Comes last, so that the handlers and subscriptions above are in place when the first load
  // answers.
  pull->trigger();
}

void QKLActivityListController::refresh() {
  // A refresh asked for while one runs is dropped.
  if (refreshing_) return;
  // Raised before subscribing: a fetch that ends at once would run `done` inside subscribe(), and
  // raising the flag after that would leave it set for good.
  refreshing_ = true;
  viewModel_->setLoadMore(false);
  std::weak_ptr<bool> alive = alive_;
  // Used for failure and completion alike, as either has to clear refreshing_; left set, it would
  // make refresh() drop every later request.
  auto done = [this, alive] {
    if (alive.expired()) return;
    refreshing_ = false;
    if (table_) ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
  };
  loads_ += viewModel_->fetchActivityList().subscribe([](const bool&) {}, [done](const Error&) { done(); }, done);
}

void QKLActivityListController::loadMore() {
  // Both kinds of load share one view model, so each sets this flag just before its own fetch.
  viewModel_->setLoadMore(true);
  std::weak_ptr<bool> alive = alive_;
  // The value and completion handlers are empty because afterLoad() stops the spinner when hasMore
  // reports; the error handler has to stop it itself. The error becomes a tip only when the list
  // is empty, so loaded rows stay in view.
  loads_ += viewModel_->fetchActivityList().subscribe(
      [](const bool&) {},
      [this, alive](const Error& error) {
        if (alive.expired() || !table_) return;
        ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)->stopAnimating();
        if (viewModel_->count() == 0) showTip(table_, QString::fromStdString(errorMessage(error)), std::nullopt);
      },
      [] {});
}

void QKLActivityListController::afterLoad(bool hasMore) {
  if (!table_) return;
  table_->reloadData();
  ScrollAttachment* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling);
  more->stopAnimating();
  more->setEnabled(hasMore);
  dismissTip(table_);
  if (viewModel_->count() == 0) {
    navigationItem()->setRightBarButtonItems({});
    showTip(table_, QString::fromUtf8(kEmpty), std::string("null_feeds"));
  } else {
    // The button goes in before the guide is tried, since showFeatureGuideViewIfNeed() gives up
    // while the bar has none. If the load ends before the screen has appeared, viewDidAppear()
    // tries the guide instead.
    setRightButton();
    // The first visit's guide waits for the button it points at, which comes with the first load.
    if (isAppeared()) showFeatureGuideViewIfNeed();
  }
}

void QKLActivityListController::setRightButton() {
  std::weak_ptr<bool> alive = alive_;
  // The role is read now: a role switch shows the new role's button at the next load.
  const int32_t role = services_.model.role();
  if (role == kStaff) {
    auto item = BarButtonItem::withImage("show_detail", [this, alive] {
      if (!alive.expired()) showStaffMenu();
    });
    item->title = "更多";
    navigationItem()->setRightBarButtonItem(item);
  } else if (role == kTeacher) {
    navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("发活动", [this, alive] {
      if (alive.expired()) return;
      services_.model.record("activityList_page_createActivity_teacher_clicked");
      createActivity();
    }));
  } else {
    // Set explicitly so that a button from an earlier role does not stay on the bar.
    navigationItem()->setRightBarButtonItems({});
  }
}

void QKLActivityListController::showStaffMenu() {
  services_.model.record("activityList_page_moreBtn_clicked");
  std::weak_ptr<bool> alive = alive_;
  auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
  sheet->addAction({"查看活动统计", AlertActionStyle::kDefault, [this, alive] {
                      if (alive.expired()) return;
                      services_.model.record("activityList_page_stasticBtn_clicked");
                      openStatistics();
                    }});
  sheet->addAction({"发布新活动", AlertActionStyle::kDestructive, [this, alive] {
                      if (alive.expired()) return;
                      services_.model.record("activityList_page_createActivity_clicked");
                      createActivity();
                    }});
  sheet->addAction({"取消", AlertActionStyle::kCancel, nullptr});
  // Presented from the navigation controller when there is one, so the sheet does not depend on
  // this screen being inside one.
  ViewController* host = navigationController() ? static_cast<ViewController*>(navigationController()) : this;
  host->presentViewController(sheet, true);
}

void QKLActivityListController::createActivity() {
  auto edit = services_.instantiate("QKLActivityEditController");
  if (edit && navigationController()) navigationController()->pushViewController(edit, true);
}

void QKLActivityListController::openStatistics() {
  auto statistics = services_.instantiate("QKLActivityStatisticsController");
  if (statistics && navigationController()) navigationController()->pushViewController(statistics, true);
}

void QKLActivityListController::viewDidAppear(bool) {
  services_.model.record("30200_01");
  showFeatureGuideViewIfNeed();
}

void QKLActivityListController::viewWillDisappear(bool) {
  // The guide is placed on the navigation controller's view, not on this screen's, so it would
  // stay over the next screen if it were not taken off here.
  if (navigationController()) FeatureGuideView::dismissFeatureGuideViewOnView(navigationController()->view());
}

// Tried on each appearance and after loads that bring rows, so it checks every condition itself: a
// role that has a button, the button already on the bar, this screen on top, and no earlier
// showing recorded under this key and version.
void QKLActivityListController::showFeatureGuideViewIfNeed() {
  const int32_t role = services_.model.role();
  NavigationController* navigation = navigationController();
  if ((role != kStaff && role != kTeacher) || !navigation || !services_.userDefaults) return;
  if (navigation->topViewController().get() != this || navigationItem()->rightBarButtonItems().empty()) return;
  if (FeatureGuideView::hasShownFeatureGuide(*services_.userDefaults, kGuideKey, kGuideVersion)) return;
  NavigationBar* bar = navigation->navigationBar();
  const double width = bar->width();
  // The centre of the row where the bar's buttons are.
  const QRectF row = QRectF(bar->barRect()).translated(bar->mapTo(navigation->view(), QPoint()));
  const double centre = row.center().y();
  // In the navigation view's coordinates, measured from the bar's width and centred on its button
  // row: at a width of 375 the spot spans 327 to 373 for staff and 320 to 368 for a teacher.
  const QRectF focus = role == kStaff ? QRectF(width - 48, centre - 23, 46, 46) : QRectF(width - 55, centre - 24, 48, 48);
  FeatureGuideView::showGuideViewWithItems(
      {FeatureGuideItem::withRect(focus, 23, EdgeInsets{}, "txt_feature_post_activity_4.1.png", QString::fromUtf8("我知道了"))},
      navigation->view(), kGuideKey, kGuideVersion, *services_.userDefaults);
}

// Table rows stand for the view model's activities by index, so a change to those has to be
// followed by reloadData(), or the table may ask activityAt() for a row that is gone.
int QKLActivityListController::numberOfRows(TableView&, int) { return static_cast<int>(viewModel_->count()); }

TableViewCell* QKLActivityListController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLActivityCell*>(table.dequeueReusableCell(QKLActivityCell::kIdentifier));
  cell->configCell(*viewModel_->activityAt(static_cast<size_t>(indexPath.row)));
  return cell;
}

double QKLActivityListController::heightForRow(TableView& table, const IndexPath& indexPath) {
  // One cell, made on first use and kept for measuring, is configured like the visible one, so the
  // height comes from the same cell code at the table's width.
  if (!templateCell_) templateCell_ = std::make_unique<QKLActivityCell>();
  templateCell_->configCell(*viewModel_->activityAt(static_cast<size_t>(indexPath.row)));
  return templateCell_->cellHeightFittingSize(table.width());
}

void QKLActivityListController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, false);
  const std::shared_ptr<QKLAmusement>& activity = viewModel_->activityAt(static_cast<size_t>(indexPath.row));
  if (!activity->actName().value_or("").empty()) {
    services_.model.record("40700_01", {{"activityName", *activity->actName()}});
    services_.model.record("activity_detail_page_entry", {{"name", "活动列表入口"}});
  }
  auto detail = services_.instantiate("QKLActivityController");
  if (!detail || !navigationController()) return;
  // The activity is handed over before the push, so the detail has it before it is shown. A
  // controller that is not an ActivityRecordHolder is pushed without it.
  if (auto* holder = dynamic_cast<ActivityRecordHolder*>(detail.get())) holder->setActivity(activity);
  navigationController()->pushViewController(detail, true);
}

}  // namespace qkl
