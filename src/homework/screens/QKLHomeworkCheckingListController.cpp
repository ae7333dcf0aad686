/*
 * Runs the list screen around one loop: the paging controls ask the view model for a page, the
 * reply changes its layouts and service status, and its hasMore assignment calls redraw. From the
 * status redraw picks the submit button, the empty-list tip, a pinned bar or the full service
 * page, and reloads the table. The table then asks back through the data source methods, which
 * read the view model's layout array, one layout per section. A change to that array therefore has
 * to be followed by a reload before the table asks again.
 */
#include "homework/screens/QKLHomeworkCheckingListController.h"

#include <QTimer>

#include "common/screens/BarTextButton.h"
#include "common/screens/PagedModelControls.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLTopTipsView.h"
#include "common/screens/QKLYellowBar.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "foundation/NotificationCenter.h"
#include "homework/ReviewRowLayout.h"
#include "homework/screens/QKLHomeworkCheckingAdditionCell.h"
#include "homework/screens/QKLHomeworkCheckingAudioCell.h"
#include "homework/screens/QKLHomeworkCheckingContentCell.h"
#include "homework/screens/QKLHomeworkCheckingHeaderCell.h"
#include "homework/screens/QKLHomeworkCheckingResultCell.h"
#include "homework/screens/QKLNotPayedController.h"
#include "homework/screens/QKLTopIntroductionCell.h"
#include "homework/screens/TutorPageModels.h"
#include "media/AudioManager.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"

namespace qkl {

namespace {

// Height of the pinned bar and of the first section's header, which have to match so that the rows
// start below the bar.
constexpr double kBarHeight = 44;
constexpr double kIntroductionHeight = 150;

}  // namespace

std::shared_ptr<QKLHomeworkCheckingListController> QKLHomeworkCheckingListController::instantiate(
    HomeworkScreenServices services) {
  return std::shared_ptr<QKLHomeworkCheckingListController>(new QKLHomeworkCheckingListController(std::move(services)));
}

QKLHomeworkCheckingListController::QKLHomeworkCheckingListController(HomeworkScreenServices services)
    : services_(std::move(services)) {
  setTitle("作业批改");
}

QKLHomeworkCheckingListController::~QKLHomeworkCheckingListController() {
  // The table was given pointers to this controller and may still exist here; if the view went
  // first, the QPointer is already null.
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void QKLHomeworkCheckingListController::loadView() {
  root_ = new View;
  root_->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  table_ = new TableView(TableViewStyle::kPlain, root_);
  table_->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  table_->registerCell(QKLTopIntroductionCell::kIdentifier, [] { return new QKLTopIntroductionCell; });
  table_->registerCell(QKLHomeworkCheckingContentCell::kIdentifier, [] { return new QKLHomeworkCheckingContentCell; });
  table_->registerCell(QKLHomeworkCheckingAdditionCell::kIdentifier, [] { return new QKLHomeworkCheckingAdditionCell; });
  table_->registerCell(QKLHomeworkCheckingResultCell::kIdentifier, [] { return new QKLHomeworkCheckingResultCell; });
  table_->registerCell(QKLHomeworkCheckingHeaderCell::kIdentifier, [] { return new QKLHomeworkCheckingHeaderCell; });
  table_->registerCell(QKLHomeworkCheckingAudioCell::kIdentifier,
                       [] { return new QKLHomeworkCheckingAudioCell(AudioManager::shared()); });
  table_->setSeparatorsVisible(false);
  root_->setLayoutBlock([this](View&) { placeOverlays(); });
  setView(root_);
}

// The table fills the whole root and the overlays lie on it. The service page is raised last, so
// it covers a bar as well.
void QKLHomeworkCheckingListController::placeOverlays() {
  if (!root_) return;
  table_->setGeometry(root_->rect());
  if (topTipView_) {
    topTipView_->setGeometry(0, 0, root_->width(), static_cast<int>(kBarHeight));
    topTipView_->raise();
  }
  if (notPayed_ && notPayed_->view()) {
    notPayed_->view()->setGeometry(root_->rect());
    notPayed_->view()->raise();
  }
}

void QKLHomeworkCheckingListController::viewDidLoad() {
  // Stays empty without openURL. The function copies openURL and not this, so it does not depend
  // on the controller's lifetime.
  std::function<void(int64_t)> openTutor;
  if (services_.openURL) {
    openTutor = [openURL = services_.openURL](int64_t teacherId) { openURL(teacherProfileLink(teacherId)); };
  }
  viewModel_ = std::make_shared<QKLHomeworkCheckingListViewModel>(services_.models, std::move(openTutor));
  table_->setDataSource(this);
  table_->setDelegate(this);
  subscriptions_ += viewModel_->hasMore().changes().subscribeNext([this](const std::optional<bool>& more) {
    if (more) redraw();
  });
  // Its failures show through the model's error.
  paging_ = pagedModelControls(table_, viewModel_, [](QKLHomeworkCheckingListViewModel& model) {
    return model.fetchHomeworkCheckingList();
  });
  if (services_.notifications) {
    subscriptions_ += services_.notifications->addObserver("ServiceBuySuccessNotification", [this](const Notification& note) {
      auto type = note.userInfo.find("ServiceType");
      if (type == note.userInfo.end()) return;
      // The pointer form of any_cast gives null for a value of another type, a const char* for
      // instance, and the notification is then ignored.
      const auto* text = std::any_cast<std::string>(&type->second);
      if (text && *text == "ZorVanHomework") fetch(false);
    });
  }
  subscriptions_ += viewModel_->error().changes().subscribeNext([this](const std::optional<Error>& error) {
    if (!error || !table_) return;
    ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(*error)));
  });
  setSubmitShown(false);
  // Comes last so that the subscriptions above are in place even for a reply that arrives at once.
  paging_->refresh();
}

// Never set back, so later replies reload the table even while another screen covers this one.
void QKLHomeworkCheckingListController::viewWillAppear(bool) { appeared_ = true; }

void QKLHomeworkCheckingListController::viewWillDisappear(bool) {
  if (auto audio = AudioManager::shared()) audio->stopAll();
}

void QKLHomeworkCheckingListController::fetch(bool loadMore) {
  if (!paging_) return;
  if (loadMore) {
    paging_->loadMore();
  } else {
    paging_->reload();
  }
}

void QKLHomeworkCheckingListController::setSubmitShown(bool shown) {
  // Skips only when the flag and the bar's real items both agree with the request, so a bar whose
  // items were changed elsewhere is set again.
  if (shown == submitShown_ && !navigationItem()->rightBarButtonItems().empty() == shown) return;
  submitShown_ = shown;
  navigationItem()->setRightBarButtonItems(shown ? barTextButtonItems("提交作业", 16, [this] { openSubmission(); })
                                                 : std::vector<std::shared_ptr<BarButtonItem>>{});
}

void QKLHomeworkCheckingListController::openSubmission() {
  auto screen = services_.instantiate("QKLHomeworkCheckingSubmitController");
  if (screen) {
    if (NavigationController* navigation = navigationController()) navigation->pushViewController(screen, true);
  }
}

// Brings the screen in line with the view model after each reply or submitted homework. State 2
// takes down bar and page, state 4 goes on to the yellow bar, and the other states to the tip bar
// or the service page.
void QKLHomeworkCheckingListController::redraw() {
  if (!table_) return;
  dismissTip(table_);
  setSubmitShown(viewModel_->isvalidateService());
  // Before the list first shows, its table has not loaded: it loads the rows as it shows, at the
  // width it shows with, so no homework is measured for a width it never has.
  if (table_->isVisible() || appeared_) table_->reloadData();
  if (paging_) paging_->updateLoadMore();
  if (viewModel_->isvalidateService()) {
    if (viewModel_->layoutManagerArray().empty()) {
      showTip(table_, QStringLiteral("您尚未提交过作业，快来检查作业吧"), std::string("null_homework"));
      // The screen made here only tests that there is one; openSubmission makes its own.
      if (services_.instantiate("QKLHomeworkCheckingSubmitController")) {
        setActionTitle(table_, QStringLiteral("请老师检查作业"), [this] { openSubmission(); });
      }
    }
    if (viewModel_->isExpiredSoon()) {
      showServiceTipView();
    } else {
      hideTipView();
    }
  } else {
    showServiceTipView();
  }
}

// Shows the page, a bar or nothing new. In state 1, for example, an empty list gets the page and a
// list with homework the tip bar; in state 4 the yellow bar is added unless it was tapped today.
void QKLHomeworkCheckingListController::showServiceTipView() {
  if (viewModel_->needShowFullSreenView()) {
    if (!notPayed_) {
      hideTopTipView();
      notPayed_ = QKLNotPayedController::instantiate(services_);
      addChildViewController(notPayed_);
      notPayed_->view()->setParent(root_);
      // Qt hides a widget when it gets a new parent, so show has to follow setParent.
      notPayed_->view()->show();
      table_->setScrollEnabled(false);
      placeOverlays();
    }
    // Each reply's status, not the first one's: the page follows a purchase or a lapse.
    notPayed_->setServiceStatus(viewModel_->serviceStatus());
    notPayed_->reload();
    return;
  }
  hideFullScreenTipView();
  if (topTipView_ || !viewModel_->needShowTipsView()) return;
  if (viewModel_->isExpiredSoon()) {
    auto* bar = new QKLYellowBar("YellowBar", root_);
    bar->tipsBtn()->setTitle(viewModel_->getTipTitle());
    bar->tipsBtn()->setAccessibleName(QString::fromStdString(viewModel_->getTipTitle()));
    bar->setCheckToBlock([this] {
      // The day is recorded before anything else, and the bar goes even when there is no link to
      // open.
      viewModel_->updateYellowBarTouchedTime();
      if (auto url = viewModel_->jumpUrl(); url && services_.openURL) services_.openURL(*url);
      hideTopTipView();
    });
    topTipView_ = bar;
  } else {
    auto* bar = new QKLTopTipsView("TopTips", root_);
    bar->tips()->setText(viewModel_->getTipTitle());
    bar->buttonTitleLabel()->setText(viewModel_->getTipButtonTitle());
    bar->setJumpToBlock([this] {
      if (auto url = viewModel_->jumpUrl(); url && services_.openURL) services_.openURL(*url);
    });
    topTipView_ = bar;
    // The timer is not tied to this object. The weak pointer expires with the controller, and the
    // bar may also have been hidden within the second; in both cases nothing is inserted.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(1000, [this, alive] {
      if (alive.expired() || !table_ || !topTipView_) return;
      viewModel_->insertServiceLayoutManager();
      table_->reloadData();
      // Jumps down by the introduction's height and then scrolls back to the top animated, so the
      // new first section slides in from above.
      table_->setContentOffset(QPointF(0, kIntroductionHeight));
      table_->setContentOffset(QPointF(0, 0), true);
    });
  }
  topTipView_->show();
  placeOverlays();
}

void QKLHomeworkCheckingListController::hideTipView() {
  hideFullScreenTipView();
  hideTopTipView();
}

void QKLHomeworkCheckingListController::hideFullScreenTipView() {
  if (!notPayed_) return;
  notPayed_->view()->hide();
  notPayed_->view()->deleteLater();
  notPayed_->removeFromParentViewController();
  notPayed_.reset();
  table_->setScrollEnabled(true);
}

void QKLHomeworkCheckingListController::hideTopTipView() {
  if (!topTipView_) return;
  topTipView_->hide();
  // Deletion waits for the event loop, since the yellow bar's own tap handler calls this method
  // and is still running. The pointer is cleared by hand because QPointer turns null only on
  // deletion, and heightForHeader reads it during the reload.
  topTipView_->deleteLater();
  topTipView_ = nullptr;
  viewModel_->removeServiceLayoutManager();
  table_->reloadData();
}

int QKLHomeworkCheckingListController::numberOfSections(TableView&) {
  return static_cast<int>(viewModel_->layoutManagerArray().size());
}

int QKLHomeworkCheckingListController::numberOfRows(TableView& table, int section) {
  const auto& managers = viewModel_->layoutManagerArray();
  if (section < 0 || static_cast<size_t>(section) >= managers.size()) return 0;
  // The section is laid out for the table before rowCount is read; the controller does this
  // nowhere else, heightForRow included.
  managers[static_cast<size_t>(section)]->layoutWithContainer(&table);
  return static_cast<int>(managers[static_cast<size_t>(section)]->rowCount());
}

// The section must lie inside the layout array, as it is used without a check here. An identifier
// that yields no cell gets a plain one.
TableViewCell* QKLHomeworkCheckingListController::cellForRow(TableView& table, const IndexPath& indexPath) {
  const auto& manager = viewModel_->layoutManagerArray()[static_cast<size_t>(indexPath.section)];
  manager->setParentController(this);
  TableViewCell* cell = table.dequeueReusableCell(manager->identifierForRow(indexPath.row));
  if (!cell) cell = new TableViewCell(TableViewCellStyle::kDefault, "empty");
  manager->configCell(cell, indexPath.row, &table);
  return cell;
}

double QKLHomeworkCheckingListController::heightForRow(TableView&, const IndexPath& indexPath) {
  const auto& managers = viewModel_->layoutManagerArray();
  if (static_cast<size_t>(indexPath.section) >= managers.size()) return 0;
  return managers[static_cast<size_t>(indexPath.section)]->heightForRow(indexPath.row);
}

// Makes room for the bar above the first section only while one is shown and still wanted;
// otherwise the rows start at the top.
double QKLHomeworkCheckingListController::heightForHeader(TableView&, int section) {
  return section == 0 && viewModel_->needShowTipsView() && topTipView_ ? kBarHeight : 0;
}

double QKLHomeworkCheckingListController::heightForFooter(TableView&, int) { return 8; }

// Any row of a section opens the same homework, since only the section is read. Id 15 in state 3
// gives homeworkId=15&homeworkState=3; the introduction section opens nothing.
void QKLHomeworkCheckingListController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath);
  const auto& managers = viewModel_->layoutManagerArray();
  if (static_cast<size_t>(indexPath.section) >= managers.size()) return;
  const auto& manager = managers[static_cast<size_t>(indexPath.section)];
  if (manager->isServiceIntroduction() || !manager->homework() || !services_.openURL) return;
  const auto& homework = manager->homework();
  services_.openURL("qkl://homeworkpapers?homeworkId=" + std::to_string(homework->homeworkId()) +
                    "&homeworkState=" + std::to_string(homework->state()));
}

}  // namespace qkl
