/*
 * Shows a paged homework list in a table and turns taps into view model requests or pushed
 * screens. The class id and the unconfirmed flag choose the view model as the view loads, so they
 * must be set before that. Appearing activates the model, whose first activation starts the first
 * fetch; its result then decides between rows, empty tip and buy guide. Cells report back through
 * closures bound in cellForRow, and changes reach the screen by reloading the table. The reminder,
 * when there is one, takes section 0 and moves the homework to section 1.
 */
#include "homework/screens/HomeworkViewController.h"

#include "common/screens/PagedModelControls.h"
#include "common/screens/BarTextButton.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLReadStatusController.h"
#include "common/screens/QKLUnreadTableViewCell.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "foundation/NotificationCenter.h"
#include "homework/QKLHomeworkReadStatusModel.h"
#include "homework/screens/HomeworkImageCell.h"
#include "ui/AlertController.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

namespace qkl {

namespace {

const char* const kGuideTitle = "您尚未开通澜汀卡服务";
const char* const kGuideSubTitle = "开通后即可查看全部家庭作业，新作业还会给您发短信提醒";
const char* const kPageEvent = "20200_02";

}  // namespace

// The constructor is private, which std::make_shared could not call, hence the plain new.
std::shared_ptr<HomeworkViewController> HomeworkViewController::instantiate(HomeworkScreenServices services) {
  return std::shared_ptr<HomeworkViewController>(new HomeworkViewController(std::move(services)));
}

HomeworkViewController::HomeworkViewController(HomeworkScreenServices services) : services_(std::move(services)) {
  setTitle("家庭作业");
}

HomeworkViewController::~HomeworkViewController() = default;

// Names and value types that do not match are ignored: a classId that is not held as int64_t
// leaves the default 0 in place.
void HomeworkViewController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "classId" && std::holds_alternative<int64_t>(value)) classId_ = std::get<int64_t>(value);
  if (name == "isMyUnchecked" && std::holds_alternative<bool>(value)) isMyUnchecked_ = std::get<bool>(value);
}

void HomeworkViewController::loadView() {
  table_ = new TableView(TableViewStyle::kGrouped);
  table_->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  // cellForRow casts dequeued cells statically, so each identifier must keep making exactly the
  // type it is cast to there.
  table_->registerCell(HomeworkImageCell::kIdentifier, [] { return new HomeworkImageCell(); });
  table_->registerCell(kReminderCell, [] { return new QKLUnreadTableViewCell(); });
  setView(table_);
}

void HomeworkViewController::viewDidLoad() {
  if (services_.clearCount) services_.clearCount("main.homework");
  // Only role 1 gets the publish button, and not on the unconfirmed list; showEmptyView offers its
  // button under the same condition.
  if (services_.models.role() == 1 && !isMyUnchecked_) {
    navigationItem()->setRightBarButtonItems(barTextButtonItems("布置作业", 16, [this] { openComposer(); }));
  }
  if (isMyUnchecked_) {
    setTitle("未确认作业");
    viewModel_ = QLKUncheckHomeworkViewModel::initWithClassId(classId_, services_.models);
  } else {
    viewModel_ = HomeworkViewModel::initWithClassId(classId_, services_.models);
  }
  table_->setDataSource(this);
  table_->setDelegate(this);
  // A line across the list ends each row, under its button when it has one.
  table_->setSeparatorColor(QColor(0xe5, 0xe5, 0xe5));
  // The block is looked up when a confirmation arrives, not now, so it may also be set after the
  // view has loaded. On the unconfirmed list it carries the id back to the list that opened it.
  subscriptions_ += viewModel_->uncheckHomeworkChanged().signal().subscribeNext([this](const int64_t& id) {
    if (didConfirmHomework_) didConfirmHomework_(id);
  });
  // The three callbacks handle a finished fetch, a failed one, which takes the guide away, and the
  // question whether the list is empty.
  paging_ = pagedModelControls(table_, viewModel_, [](HomeworkViewModel& model) { return model.fetchHomeworkListRequest(); },
                               {[this](bool) { fetchCompleted(); }, [this](const Error&, bool) { removeGuideView(); },
                                [this] { return viewModel_->homeWorkCount() == 0; }});
  if (services_.notifications) {
    subscriptions_ += services_.notifications->addObserver("BaseServiceBuySuccess", [this](const Notification&) {
      serviceBuySuccess_ = true;
      paging_->reload();
    });
  }
  // Each appearance activates the model again, but only the first one fetches; coming back from a
  // pushed screen keeps the loaded rows and the scroll position.
  subscriptions_ += viewModel_->didBecomeActiveSignal().subscribeNext([this](const bool&) {
    if (updated_) return;
    updated_ = true;
    paging_->refresh();
  });
  // The rows at hand when the view loads are not reloaded here: the table loads them as it first
  // shows, at the width it shows with, so no row is measured for a width it never has.
  loadingView_ = true;
  subscriptions_ += viewModel_->updateHomeworkSuccess().subscribeNext([this](const std::shared_ptr<HomeworkViewModel::Rows>&) {
    if (!loadingView_) reloadRows();
  });
  loadingView_ = false;
}

void HomeworkViewController::viewDidAppear(bool) {
  // This is what sets off the first fetch, through the subscription made in viewDidLoad.
  viewModel_->setActive(true);
  if (services_.pageEvent) services_.pageEvent(kPageEvent);
}

void HomeworkViewController::viewDidDisappear(bool) {
  viewModel_->setActive(false);
  if (services_.cancelPageEvent) services_.cancelPageEvent(kPageEvent);
}

// Settles what a finished fetch shows. With privilege status 1 the guide covers the table, so the
// tip is dismissed and scrolling stops; with other statuses the guide goes and the row count
// decides about the empty tip.
void HomeworkViewController::fetchCompleted() {
  if (!table_) return;
  table_->setScrollEnabled(true);
  table_->reloadData();
  if (viewModel_->privilegeStatus() == 1) {
    // Repeated fetches with status 1 keep the guide that is already there.
    if (!guide_) {
      // Held weakly so that the guide does not keep the model alive; a press after the model is
      // gone does nothing.
      std::weak_ptr<HomeworkViewModel> model = viewModel_;
      guide_ = QKLPayGuide::initWithTitle(QString::fromUtf8(kGuideTitle), QString::fromUtf8(kGuideSubTitle), [this, model] {
        auto live = model.lock();
        if (live && live->buyUrl()) push(services_.webBrowser(*live->buyUrl()));
      });
      guide_->setParent(table_);
      guide_->show();
    }
    dismissTip(table_);
    table_->setScrollEnabled(false);
    return;
  }
  removeGuideView();
  if (viewModel_->homeWorkCount() == 0) {
    showEmptyView();
  } else {
    dismissTip(table_);
  }
}

void HomeworkViewController::removeGuideView() {
  if (guide_) {
    guide_->hide();
    // Deletion waits for the event loop, so the guide may be removed even while one of its own
    // handlers is running.
    guide_->deleteLater();
  }
  guide_ = nullptr;
  if (table_) table_->setScrollEnabled(true);
}

void HomeworkViewController::reloadRows() {
  if (!table_) return;
  table_->reloadData();
  if (viewModel_->homeWorkCount() == 0) {
    // Without an array no list has arrived yet, and an empty tip would claim too early that there
    // is no homework.
    if (viewModel_->homeworkArray()) showEmptyView();
  } else {
    dismissTip(table_);
  }
}

void HomeworkViewController::showEmptyView() {
  // With status 1 the guide speaks for the empty list, so no tip is put under it.
  if (!table_ || viewModel_->privilegeStatus() == 1) return;
  showTip(table_, QStringLiteral("暂无作业"), std::string("null_homework"));
  if (!isMyUnchecked_ && services_.models.role() == 1) {
    setActionTitle(table_, QStringLiteral("立即布置"), [this] { openComposer(); });
  }
}

void HomeworkViewController::openComposer() {
  auto composer = services_.instantiate("QKLSendNotificationController");
  if (!composer) return;
  if (auto* routed = dynamic_cast<RouteTarget*>(composer.get())) {
    // Typed as int64_t because route values are matched by the exact type they hold, as in
    // setRouteValue above.
    routed->setRouteValue("notificationType", RouteValue(int64_t{0}));
  }
  push(composer);
}

// Accepts null, so the results of webBrowser can be passed in unchecked; without a navigation
// controller the screen is dropped.
void HomeworkViewController::push(std::shared_ptr<ViewController> screen) {
  if (!screen) return;
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(std::move(screen), true);
}

// Style 1 sends the confirmation, style 3 opens the completion status, and other styles do
// nothing.
void HomeworkViewController::confirm(const std::shared_ptr<HomeworkRow>& row, int32_t style) {
  if (style == 1) {
    services_.models.record("20200_01");
    ProgressOverlay::showLoading();
    // The table may be deleted before the request ends; the QPointer then reads null and the
    // reload is skipped.
    QPointer<TableView> table = table_;
    fetching_ += viewModel_->confirmHomeworkWithId(row->dataId)
                     .subscribe(
                         [](const bool&) {},
                         [](const Error& error) {
                           ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error)));
                         },
                         [table] {
                           ProgressOverlay::hide();
                           if (table) table->reloadData();
                         });
  } else if (style == 3) {
    auto homework = viewModel_->homeworkById(row->dataId);
    if (!homework) return;
    services_.models.record("20300_02");
    auto status = QKLReadStatusController::instantiateWithViewModel(
        QKLHomeworkReadStatusModel::initWithHomework(homework, services_.models));
    status->setTitle("完成情况");
    push(status);
  }
}

// Asks first; the request starts only from the alert's second action. The id is copied and the
// model held weakly, so the open alert keeps neither the row nor the model alive.
void HomeworkViewController::remove(const std::shared_ptr<HomeworkRow>& row) {
  auto alert = AlertController::alertController("确定删除家庭作业吗？", "", AlertControllerStyle::kAlert);
  alert->addAction({"取消", AlertActionStyle::kCancel, {}});
  std::weak_ptr<HomeworkViewModel> weakModel = viewModel_;
  const int64_t id = row->dataId;
  alert->addAction({"确定", AlertActionStyle::kDefault, [this, id, weakModel] {
                      auto model = weakModel.lock();
                      if (!model) return;
                      fetching_ += model->deleteHomeworkWithId(id).subscribe(
                          [](const bool&) {},
                          [](const Error& error) {
                            ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error)));
                          },
                          [this] {
                            ProgressOverlay::showWithImage("hud_success", QStringLiteral("删除成功"));
                            // Goes through reloadRows rather than the table, so that deleting the
                            // last homework brings up the empty tip.
                            reloadRows();
                          });
                    }});
  presentViewController(alert, true);
}

// The table's sections, heights and taps all depend on this answer, so whatever changes it must be
// followed by a reload of the table.
bool HomeworkViewController::showsReminder() const {
  return viewModel_ && !isMyUnchecked_ && viewModel_->privilegeStatus() != 1 && viewModel_->needShowNotice();
}

int HomeworkViewController::numberOfSections(TableView&) { return showsReminder() ? 2 : 1; }

int HomeworkViewController::numberOfRows(TableView&, int section) {
  if (section == 0 && showsReminder()) return 1;
  return static_cast<int>(viewModel_->homeWorkCount());
}

TableViewCell* HomeworkViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  if (indexPath.section == 0 && showsReminder()) {
    auto* cell = static_cast<QKLUnreadTableViewCell*>(table.dequeueReusableCell(kReminderCell));
    cell->messageLabel()->setText(viewModel_->noticeMessage());
    cell->setAccessibleName(cell->messageLabel()->text());
    return cell;
  }
  auto* cell = static_cast<HomeworkImageCell*>(table.dequeueReusableCell(HomeworkImageCell::kIdentifier));
  auto row = viewModel_->cellModelForIndexpath(indexPath.row);
  if (!row) return cell;
  cell->refreshWithCellModel(row);
  // The style is fixed in the closure as the cell is filled; a changed status takes effect at the
  // button once the table reloads.
  const int32_t style = row->rightButtonStyle;
  cell->confirmButton()->setEnabled(style == 1 || style == 3);
  cell->setConfirmAction([this, row, style] { confirm(row, style); });
  cell->setDeleteAction([this, row] { remove(row); });
  QPointer<TableView> weakTable = &table;
  cell->setUnflodBlcok([this, weakTable](bool unfolded, int64_t dataId) {
    if (!weakTable) return;
    // The reload measures the row again at its new height. After folding, the rows below move up,
    // so the row is looked up by its id and scrolled back into view.
    weakTable->reloadData();
    if (unfolded) return;
    for (int64_t i = 0; i < viewModel_->homeWorkCount(); ++i) {
      if (viewModel_->cellModelForIndexpath(i)->dataId == dataId) {
        // The homework is in the last section: 2 - 1 = 1 with the reminder, 1 - 1 = 0 without it.
        weakTable->scrollToRow({numberOfSections(*weakTable) - 1, static_cast<int>(i)}, TableViewScrollPosition::kNone,
                               false);
        break;
      }
    }
  });
  cell->setOpenFileBlock([this](const std::string& url) { push(services_.webBrowser(url)); });
  return cell;
}

double HomeworkViewController::heightForRow(TableView& table, const IndexPath& indexPath) {
  if (indexPath.section == 0 && showsReminder()) return 40;
  auto row = viewModel_->cellModelForIndexpath(indexPath.row);
  // A table that has no width yet is measured at 375; an index without a row gets height 0.
  return row ? HomeworkImageCell::heightForRow(*row, table.width() > 0 ? table.width() : 375) : 0;
}

// Without the reminder the single section starts 10 below the top; with it, both headers shrink to
// 0.1.
double HomeworkViewController::heightForHeader(TableView&, int section) {
  return section == 0 && !showsReminder() ? 10 : 0.1;
}

double HomeworkViewController::heightForFooter(TableView&, int) { return 0.1; }

// Homework rows are only deselected. The reminder leads to the tip's page if there is one under
// status 2, else to the composer or the unconfirmed list.
void HomeworkViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, false);
  if (indexPath.section != 0 || !showsReminder()) return;
  if (viewModel_->privilegeStatus() == 2 && viewModel_->tip()) {
    // The address is read before the tip is cleared on the next line; the reload then lets the
    // reminder be worked out anew.
    push(services_.webBrowser(viewModel_->tip()->url().value_or("")));
    viewModel_->setTip(nullptr);
    table.reloadData();
    return;
  }
  if (!viewModel_->noticeOpensUnchecked()) {
    viewModel_->updateLastPublishHomeworkDate();
    openComposer();
    return;
  }
  services_.models.record("20300_04");
  // A second instance of this class, with its class id left at 0. The flag is set before the push
  // because viewDidLoad reads it.
  auto unchecked = instantiate(services_);
  unchecked->setIsMyUnchecked(true);
  std::weak_ptr<HomeworkViewModel> opener = viewModel_;
  QPointer<TableView> weakTable = &table;
  // A confirmation made there marks the same homework finished in this list without a new fetch.
  // Model and table are held weakly, so the pushed screen does not prolong their lives.
  unchecked->setDidConfirmHomework([opener, weakTable](int64_t id) {
    auto model = opener.lock();
    if (!model) return;
    model->changeHomeworkStatusToFinishedWithId(id);
    if (weakTable) weakTable->reloadData();
  });
  push(unchecked);
}

}  // namespace qkl
