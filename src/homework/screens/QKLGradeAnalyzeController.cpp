/*
 * Fills a paged table of learning analyses and chooses what surrounds it from the service status.
 * Each fetch, whether first, repeated or for more rows, ends in afterFetch, which asks the view
 * model whether the introduction, the empty page or the content belongs in front and then
 * refreshes the footer. Two flags shape the table: isShowYellowBar_ governs the expiry header, and
 * isShowServiceTip_ puts an introduction in row 0 and shifts the analyses down by one. The table
 * callbacks read these flags directly, so a change to either must be followed by a reload.
 */
#include "homework/screens/QKLGradeAnalyzeController.h"

#include <QTimer>

#include "common/screens/LayoutController.h"
#include "common/screens/PagedModelControls.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLTopTipsView.h"
#include "common/screens/QKLYellowBar.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "foundation/NotificationCenter.h"
#include "homework/QKLHomeworkManager.h"
#include "homework/screens/QKLLearningAnalysisController.h"
#include "homework/screens/QKLTopIntroductionCell.h"
#include "homework/screens/TutorPageModels.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace qkl {

namespace {

constexpr double kFooterHeight = 80;

}  // namespace

QKLGradeAnalyzeCell::QKLGradeAnalyzeCell()
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier),
      title_(new Label(contentView())),
      time_(new Label(contentView())),
      redDot_(new ImageView(Image::named("red_dot"), contentView())) {
  title_->setTextFont(systemFont(16));
  title_->setTextColor(colorWithRGB(0x333333));
  time_->setTextFont(systemFont(12));
  time_->setTextColor(colorWithRGB(0x999999));
  redDot_->setHidden(true);
}

// Clears the old row's content, because cellForRow fills a cell only when its index lies within
// the list.
void QKLGradeAnalyzeCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  title_->setText(std::string());
  time_->setText(std::string());
  redDot_->setHidden(true);
}

void QKLGradeAnalyzeCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  // The texts end 30 before the right edge and the dot starts 22 before it. At a width of 320 the
  // title spans 15 to 290 and the dot 298 to 306, so they never overlap.
  title_->setGeometry(15, 10, w - 45, 22);
  time_->setGeometry(15, 34, w - 45, 16);
  redDot_->setGeometry(w - 22, 25, 8, 8);
}

std::shared_ptr<QKLGradeAnalyzeController> QKLGradeAnalyzeController::instantiate(HomeworkScreenServices services) {
  return std::shared_ptr<QKLGradeAnalyzeController>(new QKLGradeAnalyzeController(std::move(services)));
}

QKLGradeAnalyzeController::QKLGradeAnalyzeController(HomeworkScreenServices services) : services_(std::move(services)) {
  setTitle("学情分析");
}

// The table was given plain pointers to this object and must not call it once it is gone.
QKLGradeAnalyzeController::~QKLGradeAnalyzeController() {
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void QKLGradeAnalyzeController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(QKLGradeAnalyzeCell::kIdentifier, [] { return new QKLGradeAnalyzeCell(); });
  table_->registerCell(QKLTopIntroductionCell::kIdentifier, [] { return new QKLTopIntroductionCell(); });
  table_->registerHeaderFooter("TopTips", [] { return new QKLTopTipsView(); });
  table_->registerHeaderFooter("YellowBar", [] { return new QKLYellowBar(); });
  auto* footer = new View;
  // The width of 320 is only a start, since the layout block follows the footer's real width. The
  // button ends at 40 + 30 = 70, inside the height of 80.
  footer->resize(320, static_cast<int>(kFooterHeight));
  serviceNum_ = new Label(footer);
  serviceNum_->setTextFont(systemFont(13));
  serviceNum_->setTextColor(colorWithRGB(0x999999));
  serviceNum_->setTextAlignment(Qt::AlignCenter);
  telBtn_ = new Button(footer);
  telBtn_->setTitleColor(colorWithRGB(0x39b54a));
  telBtn_->setTitleFont(systemFont(15));
  // One prompt per tap, however many fetches ran.
  telBtn_->setTapAction([this] {
    // The number is read from the button at the time of the tap, so it is the one the last
    // successful fetch put there. Before such a fetch the title is empty and the tap does nothing.
    const std::string tel = telBtn_ ? telBtn_->title() : std::string();
    if (!tel.empty() && services_.openURL) services_.openURL("telprompt://" + tel);
  });
  footer->setLayoutBlock([this](View& view) {
    serviceNum_->setGeometry(10, 16, view.width() - 20, 20);
    telBtn_->setGeometry(10, 40, view.width() - 20, 30);
  });
  table_->setTableFooterView(footer);
  setView(table_);
}

void QKLGradeAnalyzeController::viewDidLoad() {
  // Must exist before the table gets its data source, since the row callbacks use the model
  // without a null check.
  viewModel_ = std::make_shared<QKLGradeAnalyzeModel>(services_.models);
  table_->setDataSource(this);
  table_->setDelegate(this);
  if (services_.models.hub) {
    subscriptions_ += services_.models.hub->learningAnalysisRedDot().signal().subscribeNext([this](const int64_t& id) {
      // Reloads only when markRead reports true for this id, so other ids cost no redraw.
      if (viewModel_->markRead(id) && table_) table_->reloadData();
    });
  }
  // Both outcomes go through afterFetch. loadedOnce_ is set by the first success and decides
  // whether a later error may still cover the table with its reason.
  paging_ = pagedModelControls(table_, viewModel_, [](QKLGradeAnalyzeModel& model) { return model.getLearningAnalysisList(); },
                               {[this](bool) {
                                  loadedOnce_ = true;
                                  afterFetch(false);
                                },
                                [this](const Error& error, bool) {
                                  afterFetch(true);
                                  // Before any page came, the reason takes the page's place.
                                  if (!loadedOnce_ && table_) {
                                    showTip(table_, QString::fromStdString(errorMessage(error)), std::nullopt);
                                  }
                                },
                                {}});
  if (services_.notifications) {
    subscriptions_ += services_.notifications->addObserver("ServiceBuySuccessNotification", [this](const Notification& note) {
      auto type = note.userInfo.find("ServiceType");
      if (type == note.userInfo.end()) return;
      // The pointer form of any_cast gives null for a value of another type instead of throwing,
      // so a foreign notification is passed over.
      const auto* text = std::any_cast<std::string>(&type->second);
      if (text && *text == "ZorVanHomework") fetch(false);
    });
  }
  // Started last, once the callbacks and observers that react to the result are in place.
  paging_->refresh();
}

void QKLGradeAnalyzeController::viewWillAppear(bool) {
  if (table_) table_->reloadData();
}

void QKLGradeAnalyzeController::viewDidAppear(bool) { viewModel_->setActive(true); }

void QKLGradeAnalyzeController::viewDidDisappear(bool) { viewModel_->setActive(false); }

void QKLGradeAnalyzeController::fetch(bool loadMore) {
  if (!paging_) return;
  if (loadMore) {
    paging_->loadMore();
  } else {
    paging_->reload();
  }
}

// The three page tests are tried in order and the first that holds wins; if none holds, only the
// footer changes. The tip is dismissed first, so an error shown before the first page disappears
// with the first success.
void QKLGradeAnalyzeController::afterFetch(bool failed) {
  if (!table_) return;
  // A failure leaves the page in front as it was.
  if (failed) {
    table_->reloadData();
    return;
  }
  dismissTip(table_);
  const auto& status = viewModel_->serviceStatus();
  if (viewModel_->needShowFullSreenView()) {
    if (container_) container_->showIntroduce(status);
  } else if (viewModel_->needShowEmptyView()) {
    if (container_) container_->showEmtpy(status);
  } else if (viewModel_->needShowContentView()) {
    if (container_) container_->showContent();
    table_->reloadData();
    if (viewModel_->needShowTipsView()) {
      // Near expiry the yellow bar shows until it has been touched today, and no introduction is
      // scheduled. Otherwise the flag is false, the ordinary tips header is used and the
      // introduction row follows half a second later.
      isShowYellowBar_ = viewModel_->isExpiredSoon() && !viewModel_->isTouchedToday();
      if (!viewModel_->isExpiredSoon()) {
        std::weak_ptr<bool> alive = alive_;
        // The timer is not tied to this object's life, so the weak pointer tells whether the
        // screen still exists when it fires.
        QTimer::singleShot(500, [this, alive] {
          if (!alive.expired()) showTopintroductionCell();
        });
      }
    }
    // Reloaded after the flag above is set, so the header is built from its new value.
    table_->reloadData();
  }
  // Without a status the account number is shown as 0.
  serviceNum_->setText("咨询。您的服务账号为:" + std::to_string(status ? status->zorvanId() : 0));
  const std::string tel = services_.serviceTel ? services_.serviceTel() : std::string();
  telBtn_->setTitle(tel);
  telBtn_->setAccessibleName(QString::fromStdString(tel));
}

// Runs its effect once, as the flag is not lowered here: later fetches return at the first line.
// The offset jumps by the new row's height, which keeps the analyses where they were, and then
// animates to 0, so the introduction slides in from above.
void QKLGradeAnalyzeController::showTopintroductionCell() {
  if (isShowServiceTip_ || !table_) return;
  isShowServiceTip_ = true;
  table_->reloadData();
  table_->setContentOffset(QPointF(0, kIntroductionHeight));
  table_->setContentOffset(QPointF(0, 0), true);
}

void QKLGradeAnalyzeController::openJumpUrl() {
  const auto& status = viewModel_->serviceStatus();
  if (status && status->jumpUrl() && services_.openURL) services_.openURL(*status->jumpUrl());
}

// The touch is recorded before the flag is read again, so the bar goes away once the model counts
// today as touched. The page opens either way, and the reload makes the table ask for the header
// anew.
void QKLGradeAnalyzeController::yellowBarTapped() {
  viewModel_->touchToday();
  isShowYellowBar_ = !viewModel_->isTouchedToday();
  openJumpUrl();
  if (table_) table_->reloadData();
}

int QKLGradeAnalyzeController::numberOfRows(TableView&, int) {
  // The introduction adds one row: 5 analyses give 6 rows, and row 3 then shows list entry 2.
  // heightForRow, cellForRow and didSelectRow must all use the same shift.
  return static_cast<int>(viewModel_->analysisList().size()) + (isShowServiceTip_ ? 1 : 0);
}

double QKLGradeAnalyzeController::heightForRow(TableView&, const IndexPath& indexPath) {
  return isShowServiceTip_ && indexPath.row == 0 ? kIntroductionHeight : 60;
}

TableViewCell* QKLGradeAnalyzeController::cellForRow(TableView& table, const IndexPath& indexPath) {
  if (isShowServiceTip_ && indexPath.row == 0) {
    TableViewCell* cell = table.dequeueReusableCell(QKLTopIntroductionCell::kIdentifier);
    return cell ? cell : new QKLTopIntroductionCell();
  }
  auto* cell = dynamic_cast<QKLGradeAnalyzeCell*>(table.dequeueReusableCell(QKLGradeAnalyzeCell::kIdentifier));
  if (!cell) cell = new QKLGradeAnalyzeCell();
  const size_t index = static_cast<size_t>(indexPath.row - (isShowServiceTip_ ? 1 : 0));
  const auto& list = viewModel_->analysisList();
  if (index < list.size()) {
    const auto& analysis = list[index];
    cell->title()->setText(analysis->title().value_or(""));
    cell->time()->setText(QKLGradeAnalyzeModel::createTime(analysis->createTime()));
    cell->redDot()->setHidden(analysis->hasRead());
    cell->setAccessibleName(QString::fromStdString(analysis->title().value_or("")));
  }
  return cell;
}

// Must agree with viewForHeader. Near expiry the height is 44 with the yellow bar and 0 once it is
// hidden; with no expiry near it is 44 for the tips view. Without tips it is 0 and there is no
// view.
double QKLGradeAnalyzeController::heightForHeader(TableView&, int) {
  if (!viewModel_->needShowTipsView()) return 0;
  if (isShowYellowBar_) return 44;
  return viewModel_->isExpiredSoon() ? 0 : 44;
}

TableViewHeaderFooterView* QKLGradeAnalyzeController::viewForHeader(TableView& table, int) {
  if (!viewModel_->needShowTipsView()) return nullptr;
  const auto& status = viewModel_->serviceStatus();
  const std::string msg = status ? status->msg().value_or("") : std::string();
  if (viewModel_->isExpiredSoon()) {
    if (!isShowYellowBar_) return nullptr;
    auto* bar = dynamic_cast<QKLYellowBar*>(table.dequeueReusableHeaderFooterView("YellowBar"));
    if (!bar) bar = new QKLYellowBar();
    bar->tipsBtn()->setTitle(msg);
    bar->tipsBtn()->setAccessibleName(QString::fromStdString(msg));
    // Set on each use, as a reused bar may come from an earlier reload.
    bar->setCheckToBlock([this] { yellowBarTapped(); });
    return bar;
  }
  auto* tips = dynamic_cast<QKLTopTipsView*>(table.dequeueReusableHeaderFooterView("TopTips"));
  if (!tips) tips = new QKLTopTipsView();
  tips->tips()->setText(msg);
  tips->buttonTitleLabel()->setText(status ? status->operationString().value_or("") : std::string());
  tips->setJumpToBlock([this] { openJumpUrl(); });
  return tips;
}

void QKLGradeAnalyzeController::didSelectRow(TableView&, const IndexPath& indexPath) {
  // The introduction row opens nothing.
  if (isShowServiceTip_ && indexPath.row == 0) return;
  const size_t index = static_cast<size_t>(indexPath.row - (isShowServiceTip_ ? 1 : 0));
  const auto& list = viewModel_->analysisList();
  // Guards against a tap on a row that the list no longer has.
  if (index >= list.size()) return;
  auto model = std::make_shared<QKLDetailLearningAnalyzeModel>(services_);
  model->setAnalysisId(list[index]->analysisId());
  auto page = LayoutController::instantiateWithStoryboardName(QKLDetailLearningAnalyzeModel::kStoryboard, model);
  NavigationController* navigation = navigationController();
  // Inside a container this page may have no navigation controller of its own, so the container's
  // is used; without either, nothing is pushed.
  if (!navigation && container_) navigation = container_->navigationController();
  if (page && navigation) navigation->pushViewController(page, true);
}

}  // namespace qkl
