/*
 * Shows a paged list of notices, either the full list or just the unconfirmed ones, with an
 * optional tip row in a section of its own above them. The view model holds the rows and the
 * state; this controller turns its signals into table reloads and sends taps on cells back to it.
 * Becoming visible activates the model, and the first activation starts the first fetch. Each
 * finished fetch then decides between the rows, an empty tip and a guide to buying the service.
 * Tapping the tip row without a tip object opens a second instance for unconfirmed notices, which
 * reports confirmations back to this one.
 */
#include "notices/screens/QKLSchoolNoticeController.h"

#include "common/RouteValue.h"
#include "common/screens/BarTextButton.h"
#include "common/screens/FeatureGuideView.h"
#include "common/screens/PagedModelControls.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLPayGuide.h"
#include "common/screens/QKLReadStatusController.h"
#include "common/screens/QKLUnreadTableViewCell.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "foundation/KeyedArchive.h"
#include "foundation/NotificationCenter.h"
#include "notices/NoticeConverters.h"
#include "notices/QKLClassNoticeReadStatusModel.h"
#include "notices/QKLSchoolNoticeReadStatusModel.h"
#include "notices/screens/QKLNoticeTableViewCell.h"
#include "ui/AlertController.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"

namespace qkl {

namespace {

constexpr const char* kTipCell = "QKLUnreadTableViewCell";
const char* const kGuideTitle = "您尚未开通澜汀卡服务";
const char* const kGuideSubTitle = "开通后即可查看班级通知、学校通知，重要内容还会给您发手机短信提醒";

}  // namespace

std::shared_ptr<QKLSchoolNoticeController> QKLSchoolNoticeController::instantiate(NoticeScreenServices services) {
  return instantiateWithUnchecked(false, std::move(services));
}

std::shared_ptr<QKLSchoolNoticeController> QKLSchoolNoticeController::instantiateWithUnchecked(
    bool unchecked, NoticeScreenServices services) {
  return std::shared_ptr<QKLSchoolNoticeController>(new QKLSchoolNoticeController(unchecked, std::move(services)));
}

QKLSchoolNoticeController::QKLSchoolNoticeController(bool unchecked, NoticeScreenServices services)
    : services_(std::move(services)), isMyUnchecked_(unchecked) {
  // Reads services_ and not the parameter, which has already been moved from.
  viewModel_ = QKLUnifiedNoticeViewModel::initWithUnchecked(unchecked, services_.models);
  if (unchecked) setTitle("未确认通知");
}

QKLSchoolNoticeController::~QKLSchoolNoticeController() = default;

void QKLSchoolNoticeController::loadView() {
  table_ = new TableView(TableViewStyle::kGrouped);
  table_->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  // The factory keeps its own copy of the metrics. heightForRow() measures with the same values,
  // so text drawn in a cell fits the height given to its row.
  table_->registerCell(QKLNoticeTableViewCell::kIdentifier,
                       [metrics = services_.models.metrics] { return new QKLNoticeTableViewCell(metrics); });
  table_->registerCell(kTipCell, [] { return new QKLUnreadTableViewCell(); });
  setView(table_);
}

void QKLSchoolNoticeController::viewDidLoad() {
  table_->setDataSource(this);
  table_->setDelegate(this);
  // A line across the list ends each row, under its button when it has one.
  table_->setSeparatorColor(QColor(0xe5, 0xe5, 0xe5));
  // Passes a confirmed row on to whoever opened this screen; didSelectRow() sets the block on the
  // list of unconfirmed notices.
  subscriptions_ += viewModel_->uncheckNoticeChanged().signal().subscribeNext(
      [this](const std::shared_ptr<QKLNoticeCellModel>& row) {
        if (didConfirmNotice_) didConfirmNotice_(row);
      });
  subscriptions_ += viewModel_->scrollToTopSubject().signal().subscribeNext([this](const bool&) {
    if (!table_) return;
    // Reload before scrolling, so that the row count checked next is the current one. An empty
    // section 0 has no row to scroll to.
    table_->reloadData();
    if (table_->numberOfRows(0) > 0) table_->scrollToRow({0, 0}, TableViewScrollPosition::kTop, false);
  });
  // Created before the purchase and activation subscriptions below, because both call through
  // paging_. The three handlers cover a finished fetch, a failed one, which takes the guide away,
  // and the question whether the list is empty.
  paging_ = pagedModelControls(
      table_, viewModel_, [](QKLUnifiedNoticeViewModel& model) { return model.fetchNotificationSignal(); },
      {[this](bool more) { fetchCompleted(more); }, [this](const Error&, bool) { removeGuideView(); },
       [this] { return viewModel_->notificationCount() == 0; }});
  if (services_.notifications) {
    subscriptions_ += services_.notifications->addObserver("BaseServiceBuySuccess", [this](const Notification&) {
      serviceBuySuccess_ = true;
      paging_->reload();
    });
  }
  subscriptions_ += viewModel_->didBecomeActiveSignal().subscribeNext([this](const bool&) {
    // Only the first activation refreshes. Coming back from a pushed screen activates the model
    // again but leaves the loaded rows and the scroll position alone.
    if (updated_) return;
    updated_ = true;
    paging_->refresh();
  });
  subscriptions_ += viewModel_->updateNoticeSuccess().subscribeNext(
      [this](const std::shared_ptr<QKLUnifiedNoticeViewModel::Rows>&) { reloadRows(); });
  setRightNavButton();
}

void QKLSchoolNoticeController::viewDidAppear(bool) {
  viewModel_->setActive(true);
  if (services_.pageEvent) services_.pageEvent(pageEventId());
  showFeatureGuideViewIfNeed();
}

void QKLSchoolNoticeController::viewWillDisappear(bool) {
  // The feature guide lies on the navigation controller's view, not on this screen's, so it would
  // stay visible over the next screen if it were not dismissed here.
  if (NavigationController* navigation = navigationController()) {
    FeatureGuideView::dismissFeatureGuideViewOnView(navigation->view());
  }
}

void QKLSchoolNoticeController::viewDidDisappear(bool) {
  viewModel_->setActive(false);
  if (services_.cancelPageEvent) services_.cancelPageEvent(pageEventId());
}

// Used for both the start and the cancel of the page event, so the two carry the same id as long
// as the role stays the same.
std::string QKLSchoolNoticeController::pageEventId() const { return services_.role() == 1 ? "20900_01" : "21000_02"; }

// Runs after each successful fetch. The guide is removed first, which also turns scrolling back
// on, so every outcome below starts from the same state. The two counters are cleared only when
// the fetch reports nothing more to load.
void QKLSchoolNoticeController::fetchCompleted(bool more) {
  removeGuideView();
  if (!more && services_.clearCount) {
    services_.clearCount("main.classNotice");
    services_.clearCount("main.schoolNotice");
  }
  if (!table_) return;
  if (viewModel_->privilegeStatus() == 1) {
    if (!guide_) {
      // The address is looked up at the tap, not when the guide is built. A model that is gone or
      // has no address makes the tap do nothing.
      std::weak_ptr<QKLUnifiedNoticeViewModel> model = viewModel_;
      guide_ = QKLPayGuide::initWithTitle(QString::fromUtf8(kGuideTitle), QString::fromUtf8(kGuideSubTitle), [this, model] {
        auto live = model.lock();
        if (live && live->buyUrl()) push(services_.webBrowser(*live->buyUrl()));
      });
      // In Qt setParent() hides a widget, so show() has to follow it.
      guide_->setParent(table_);
      guide_->show();
    }
    dismissTip(table_);
    table_->setScrollEnabled(false);
    return;
  }
  if (viewModel_->notificationCount() == 0) {
    showEmptyView();
  } else {
    dismissTip(table_);
  }
}

// Hiding takes effect at once, while deleteLater() leaves the deletion to the event loop, so a
// guide whose own button is still being handled is not destroyed under it. Clearing guide_ lets
// the next fetch build a new one. Calling this without a guide merely enables scrolling.
void QKLSchoolNoticeController::removeGuideView() {
  if (guide_) {
    guide_->hide();
    guide_->deleteLater();
  }
  guide_ = nullptr;
  if (table_) table_->setScrollEnabled(true);
}

void QKLSchoolNoticeController::reloadRows() {
  if (!table_) return;
  table_->reloadData();
  if (viewModel_->notificationCount() == 0) {
    // A count of 0 can also mean there is no array yet. The empty tip appears only when an array
    // exists and holds nothing.
    if (viewModel_->notificationArray()) showEmptyView();
  } else {
    dismissTip(table_);
  }
}

void QKLSchoolNoticeController::showEmptyView() {
  // With privilege status 1 the buying guide takes the place of the list, so no empty tip is put
  // under it.
  if (!table_ || viewModel_->privilegeStatus() == 1) return;
  showTip(table_, QStringLiteral("暂无通知"), std::string("null_notice"));
  const int32_t role = services_.role();
  // The same condition as in setRightNavButton(): roles 1 and 3 may compose, but not from the list
  // of unconfirmed notices. Change both together.
  if (!isMyUnchecked_ && (role == 1 || role == 3)) {
    setActionTitle(table_, QStringLiteral("发通知"), [this] { openComposer(); });
  }
}

void QKLSchoolNoticeController::setRightNavButton() {
  const int32_t role = services_.role();
  if (isMyUnchecked_ || (role != 1 && role != 3)) return;
  navigationItem()->setRightBarButtonItems(barTextButtonItems("发通知", 16, [this] { openComposer(); }));
}

void QKLSchoolNoticeController::openComposer() {
  auto composer = services_.instantiate("QKLSendNotificationController");
  if (!composer) return;
  if (auto* routed = dynamic_cast<RouteTarget*>(composer.get())) {
    // Role 3 sends type 1 and any other role type 2; of the roles that are offered the composer,
    // that is role 1. A composer that takes no route values is still pushed, just without the
    // type.
    routed->setRouteValue("notificationType", RouteValue(int64_t{services_.role() == 3 ? 1 : 2}));
  }
  push(composer);
}

void QKLSchoolNoticeController::showFeatureGuideViewIfNeed() {
  NavigationController* navigation = navigationController();
  // The guide covers the whole navigation view, so it is shown only while this screen is on top,
  // and only when there is a store to remember that it was seen.
  if (!navigation || !services_.defaults || navigation->topViewController().get() != this) return;
  if (FeatureGuideView::hasShownFeatureGuide(*services_.defaults, kGuideKey, kGuideVersion)) return;
  NavigationBar* bar = navigation->navigationBar();
  if (!bar) return;
  // The centre of the row where the bar's title is.
  const QPointF centre = QRectF(bar->barRect()).translated(bar->mapTo(navigation->view(), QPoint())).center();
  // A square of 46 around the centre: for a centre at (200, 42) it runs from (177, 19) to (223,
  // 65).
  const QRectF focus(centre.x() - 23, centre.y() - 23, 46, 46);
  FeatureGuideView::showGuideViewWithItems({FeatureGuideItem::withRect(focus, 23, {}, "txt_feature_notice_4.1.png", "我知道了")},
                                           navigation->view(), kGuideKey, kGuideVersion, *services_.defaults);
}

// Accepts null, so callers can pass on the result of a service directly. Without a navigation
// controller the screen is dropped.
void QKLSchoolNoticeController::push(std::shared_ptr<ViewController> screen) {
  if (!screen) return;
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(std::move(screen), true);
}

// The style decides what the right-hand button does: 1 confirms the notice, 3 opens its read
// status, and other values do nothing. The row must not be null, as the second branch dereferences
// it.
void QKLSchoolNoticeController::confirm(const std::shared_ptr<QKLNoticeCellModel>& row, int64_t style) {
  if (style == 1) {
    ProgressOverlay::showLoading();
    services_.models.record("20400_03");
    fetching_ += viewModel_->confirmNoticeWithCellModel(row).subscribe(
        [](const bool&) {},
        [](const Error& error) { ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error))); },
        [this] {
          ProgressOverlay::hide();
          // The reload binds the cells again, so the button picks up the row's new style and its
          // matching action.
          if (table_) table_->reloadData();
        });
  } else if (style == 3) {
    auto notice = viewModel_->noticeByCellModel(*row);
    if (!notice) return;
    std::shared_ptr<QKLReadStatusModelProtocol> model;
    // The class model is used only for a notice that is not a school notice and does carry a class
    // notice. Everything else falls through to the school notice, and with neither present nothing
    // opens.
    if (!qkl::isSchoolNotice(*notice) && notice->classNotice()) {
      model = QKLClassNoticeReadStatusModel::initWithNotice(notice->classNotice(), services_.models);
    } else if (notice->schoolNotice()) {
      model = QKLSchoolNoticeReadStatusModel::initWithNotice(notice->schoolNotice(), services_.models);
    }
    if (!model) return;
    services_.models.record("20400_02");
    auto status = QKLReadStatusController::instantiateWithViewModel(std::move(model));
    status->setTitle("学校通知");
    push(status);
  }
}

void QKLSchoolNoticeController::remove(const std::shared_ptr<QKLNoticeCellModel>& row) {
  auto alert = AlertController::alertController("确定删除通知吗？", "", AlertControllerStyle::kAlert);
  alert->addAction({"取消", AlertActionStyle::kCancel, {}});
  std::weak_ptr<QKLUnifiedNoticeViewModel> weakModel = viewModel_;
  QPointer<TableView> table = table_;
  // The alert can stay open while the list changes, so the action holds the row itself, not its
  // position. The model is locked before anything else; if it is gone, the action ends without
  // using this controller.
  alert->addAction({"确定", AlertActionStyle::kDefault, [this, row, weakModel, table] {
                      auto model = weakModel.lock();
                      if (!model) return;
                      fetching_ += model->deleteNotificationWithCellModel(row).subscribe(
                          [](const bool&) {},
                          [](const Error& error) {
                            ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error)));
                          },
                          [this, table] {
                            ProgressOverlay::showWithImage("hud_success", QStringLiteral("删除成功"));
                            // reloadRows() and not a bare table reload, because deleting the last
                            // notice has to bring up the empty tip.
                            if (table) reloadRows();
                          });
                    }});
  presentViewController(alert, true);
}

// While the tip is shown it takes section 0 and the notices move to section 1; otherwise they are
// in section 0. The notices are therefore in the last section either way, and the data source
// methods below test the same condition to tell the two apart.
int QKLSchoolNoticeController::numberOfSections(TableView&) { return viewModel_->needShowTip() ? 2 : 1; }

int QKLSchoolNoticeController::numberOfRows(TableView&, int section) {
  if (section == 0 && viewModel_->needShowTip()) return 1;
  return static_cast<int>(viewModel_->notificationCount());
}

TableViewCell* QKLSchoolNoticeController::cellForRow(TableView& table, const IndexPath& indexPath) {
  if (indexPath.section == 0 && viewModel_->needShowTip()) {
    // The cast relies on loadView() having registered this cell type under the same identifier;
    // the notice cell below depends on its own registration likewise.
    auto* cell = static_cast<QKLUnreadTableViewCell*>(table.dequeueReusableCell(kTipCell));
    const auto& tip = viewModel_->tip();
    // A tip object supplies its own text, empty if it has none. Without one the count is shown: 3
    // unconfirmed notices give "您还有3条通知未确认".
    cell->messageLabel()->setText(tip ? QString::fromStdString(tip->content().value_or(""))
                                      : QStringLiteral("您还有%1条通知未确认").arg(viewModel_->uncheckCount()));
    cell->setAccessibleName(cell->messageLabel()->text());
    return cell;
  }
  auto* cell = static_cast<QKLNoticeTableViewCell*>(table.dequeueReusableCell(QKLNoticeTableViewCell::kIdentifier));
  auto row = viewModel_->cellModelForIndexpath(indexPath.row);
  if (!row) return cell;
  cell->refreshWithCellModel(row);
  const int64_t style = row->rightButtonStyle();
  // Rows restored from an old cache carry no id yet: nothing to act on until the reply.
  const bool actionable = row->dataId() != 0;
  // Id 42 with style 1 or 3 enables the button; style 2, or id 0 with any style, leaves it
  // disabled.
  cell->confirmButton()->setEnabled(actionable && (style == 1 || style == 3));
  cell->deleteButton()->setEnabled(actionable);
  // The actions capture the row and its style, not the index path, which would point at another
  // notice once a row above is deleted.
  cell->setConfirmAction([this, row, style] { confirm(row, style); });
  cell->setDeleteAction([this, row] { remove(row); });
  QPointer<TableView> weakTable = &table;
  // Folding or unfolding changes the row's height, so the table has to ask for heights again.
  // After folding, the rows below move up and the notice may be out of view, so it is looked up by
  // its id and scrolled to. After unfolding the position is left as it is.
  cell->setUnflodBlcok([this, weakTable](bool unfolded, int64_t dataId) {
    if (!weakTable) return;
    weakTable->reloadData();
    if (unfolded) return;
    for (int64_t i = 0; i < viewModel_->notificationCount(); ++i) {
      if (viewModel_->cellModelForIndexpath(i)->dataId() == dataId) {
        // The notices' section is the last one: 1 while the tip is shown, 0 without it.
        weakTable->scrollToRow({numberOfSections(*weakTable) - 1, static_cast<int>(i)}, TableViewScrollPosition::kNone, false);
        break;
      }
    }
  });
  cell->setOpenFileBlock([this](const std::string& url) { push(services_.webBrowser(url)); });
  return cell;
}

// The tip row has a fixed height of 40. A notice row gets the height its model measures, and a
// missing row gets 0.
double QKLSchoolNoticeController::heightForRow(TableView&, const IndexPath& indexPath) {
  if (indexPath.section == 0 && viewModel_->needShowTip()) return 40;
  auto row = viewModel_->cellModelForIndexpath(indexPath.row);
  return row ? row->cellHeight(services_.models.metrics) : 0;
}

double QKLSchoolNoticeController::heightForHeader(TableView&, int section) {
  // Only a list without the tip gets the gap of 10 at the top; with the tip, both sections get
  // 0.1.
  return section == 0 && !viewModel_->needShowTip() ? 10 : 0.1;
}

double QKLSchoolNoticeController::heightForFooter(TableView&, int) { return 0.1; }

void QKLSchoolNoticeController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, false);
  // Notice rows do not react to selection; their buttons do the work. Only the tip row goes on
  // from here.
  if (indexPath.section != 0 || !viewModel_->needShowTip()) return;
  if (const auto tip = viewModel_->tip()) {
    // The address is read before the tip is cleared. A tip object is used up by one tap, and the
    // reload lets the table ask again whether a tip section is needed.
    push(services_.webBrowser(tip->url().value_or("")));
    viewModel_->setTip(nullptr);
    table.reloadData();
    return;
  }
  services_.models.record("20400_01");
  auto unchecked = instantiateWithUnchecked(true, services_);
  std::weak_ptr<QKLUnifiedNoticeViewModel> opener = viewModel_;
  QPointer<TableView> weakTable = &table;
  // The new screen has a view model of its own, so a confirmation there must be carried over to
  // this list. The block belongs to that screen and holds this model and table weakly, so it
  // neither keeps them alive nor acts once the model is gone.
  unchecked->setDidConfirmNotice([opener, weakTable](std::shared_ptr<QKLNoticeCellModel> row) {
    auto model = opener.lock();
    if (!model || !row) return;
    model->changeNoticeStatusToFinishedWithCellModel(*row);
    if (weakTable) weakTable->reloadData();
  });
  push(unchecked);
}

}  // namespace qkl
