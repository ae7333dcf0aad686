/*
 * Shows exam reports in a table with one section per report: a header with name and date, grid
 * rows of entries and a footer whose button opens the report page. refreshReport() loads the score
 * configuration once and then a page; pageArrived() or loadFailed() finishes the load on a later
 * turn of the event loop and reloads the table, whose callbacks read the view model. The grid has
 * no stored layout: numberOfRows() and cellForRow() both derive it from itemWidthForSection(), so
 * they must keep using the same figures. The view model has to exist before the table gets its
 * data source.
 */
#include "reports/screens/QKLReportParentController.h"

#include <QTimer>
#include <cmath>

#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "reports/screens/QKLBehaveBrowseViews.h"
#include "reports/screens/QKLReportParentCell.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"

namespace qkl {

namespace {

const QColor kReportGreen(0x39, 0xb5, 0x4a);

}  // namespace

QKLReportHeader::QKLReportHeader(QWidget* parent) : TableViewHeaderFooterView(kIdentifier, parent) {
  setBackgroundColor(Qt::white);
  behaviourHeader_ = new View(this);
  behavioursTitleLabel_ = new Label(behaviourHeader_);
  behavioursTitleLabel_->setTextFont(systemFont(15));
  rightButton_ = new Button(behaviourHeader_);
  scoreHeader_ = new View(this);
  scoreTitleLabel_ = new Label(scoreHeader_);
  QFont bold = systemFont(16);
  bold.setBold(true);
  scoreTitleLabel_->setTextFont(bold);
  scoreTitleLabel_->setTextColor(QColor(0x33, 0x33, 0x33));
  dateLabel_ = new Label(scoreHeader_);
  dateLabel_->setTextFont(systemFont(12));
  dateLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  setHeaderType(1);
}

// Both variants fill the whole header in layoutSubviews(), so exactly one may be visible or they
// would cover each other.
void QKLReportHeader::setHeaderType(int type) {
  if (type != 0 && type != 1) return;
  behaviourHeader_->setVisible(type == 0);
  scoreHeader_->setVisible(type == 1);
  setNeedsLayout();
}

void QKLReportHeader::layoutSubviews() {
  const int w = width();
  const int h = height();
  behaviourHeader_->setGeometry(0, 0, w, h);
  // The 90 points kept free are the left margin of 15 plus 75 for the button, which is 60 wide and
  // ends 15 before the right edge.
  behavioursTitleLabel_->setGeometry(15, 0, std::max(0, w - 90), h);
  rightButton_->setGeometry(std::max(0, w - 75), 0, 60, h);
  scoreHeader_->setGeometry(0, 0, w, h);
  scoreTitleLabel_->setGeometry(15, 8, std::max(0, w - 30), 22);
  dateLabel_->setGeometry(15, 30, std::max(0, w - 30), 18);
}

QKLReportFooter::QKLReportFooter(QWidget* parent) : TableViewHeaderFooterView(kIdentifier, parent) {
  setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  detailButton_ = new Button(this);
  detailButton_->setBackgroundColor(Qt::white);
  detailButton_->setTitle("查看详情");
  detailButton_->setAccessibleName(QStringLiteral("查看详情"));
  detailButton_->setTitleFont(systemFont(14));
  detailButton_->setTitleColor(kReportGreen);
  // `section` is read at the moment of the tap, so a reused footer reports the section that
  // viewForFooter() last wrote into it.
  detailButton_->setTapAction([this] {
    if (onDetail) onDetail(section);
  });
}

// Drops the handler, which captures the controller, so a footer waiting for reuse no longer calls
// into it; viewForFooter() sets it again.
void QKLReportFooter::prepareForReuse() {
  TableViewHeaderFooterView::prepareForReuse();
  onDetail = nullptr;
}

// The last 10 points stay free and show the grey background as a gap before the next block; at the
// footer height of 44 the button is 34 high.
void QKLReportFooter::layoutSubviews() { detailButton_->setGeometry(0, 0, width(), std::max(0, height() - 10)); }

std::shared_ptr<QKLReportParentController> QKLReportParentController::instantiate(ReportScreenServices services) {
  auto screen = std::shared_ptr<QKLReportParentController>(new QKLReportParentController(std::move(services)));
  // The role switch subscription needs a shared_ptr to the finished screen, which the constructor
  // cannot provide. It keeps a weak pointer, so the screen does not hold itself alive.
  screen->closing_ += screen->services_.closeOnRoleSwitch(screen);
  return screen;
}

QKLReportParentController::QKLReportParentController(ReportScreenServices services) : services_(std::move(services)) {
  setHidesBottomBarWhenPushed(true);
}

QKLReportParentController::~QKLReportParentController() {
  *alive_ = false;
  // The table may outlive the controller or be gone already, hence the QPointer check; a surviving
  // table must not keep raw pointers to this object.
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void QKLReportParentController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->setSeparatorsVisible(false);
  table_->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  table_->registerCell(QKLBehaveGridRowCell::kIdentifier, [] { return new QKLBehaveGridRowCell(); });
  table_->registerHeaderFooter(QKLReportHeader::kIdentifier, [] { return new QKLReportHeader(); });
  table_->registerHeaderFooter(QKLReportFooter::kIdentifier, [] { return new QKLReportFooter(); });
  setView(table_);
}

void QKLReportParentController::viewDidLoad() {
  viewModel_ = std::make_unique<QKLReportParentViewModel>(services_.models);
  setTitle(viewModel_->title());
  table_->setDataSource(this);
  table_->setDelegate(this);
  if (services_.clearCount) services_.clearCount("main.score");
  // Scrolling to the end loads nothing until pageArrived() learns that there are more reports.
  if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) more->setEnabled(false);
  refreshReport();
  // The call above has already started the first load, and skip(1) drops the signal's first value;
  // later values ask for the next page.
  subscriptions_ += triggerInfiniteScrollingSignal(table_).skip(1).subscribeNext([this](const std::optional<std::string>&) {
    // A page already on its way answers for this one.
    if (!viewModel_->isLoading()) refreshReport();
  });
}

void QKLReportParentController::viewDidAppear(bool) {
  // The number of columns follows the table's current width, so reloading here lays the grid out
  // anew for the width it now has.
  if (table_) table_->reloadData();
  if (services_.pageEvent) services_.pageEvent("20500_01", true);
}

void QKLReportParentController::viewDidDisappear(bool) {
  if (services_.pageEvent) services_.pageEvent("20500_01", false);
}

// Loads in two steps, configuration then page, and serves both the first load and the later ones.
// The loading tip appears only while there is no report to look at.
void QKLReportParentController::refreshReport() {
  viewModel_->setLoadMore(true);
  if (viewModel_->reportCount() == 0 && table_) showLoading(table_, QStringLiteral("加载中..."));
  auto page = [this] {
    loading_ += viewModel_->fetchScorePeportSignal().subscribe(
        [this](const std::shared_ptr<QKLReportParentViewModel::ReportList>&) { pageArrived(); },
        [this](const Error& error) { loadFailed(error); });
  };
  // The view model keeps the configuration, so later pages go straight to the page request.
  if (viewModel_->scoreConfigs()) {
    page();
    return;
  }
  // take(1) lets one configuration start one page; `page` is captured by copy because the local
  // variable is gone when the answer comes. If the configuration fails, no page is requested.
  loading_ += viewModel_->fetchScoreConfig().take(1).subscribe(
      [page](const std::shared_ptr<ReportServices::ScoreConfig>&) { page(); }, [this](const Error& error) { loadFailed(error); });
}

void QKLReportParentController::pageArrived() {
  viewModel_->setLoadMore(false);
  // The queued call holds just a weak pointer to the flag: during destruction the flag reads
  // false, and afterwards the lock fails. With table_ as context, Qt also drops the call when the
  // table is destroyed.
  std::weak_ptr<bool> alive = alive_;
  QTimer::singleShot(0, table_, [this, alive] {
    auto live = alive.lock();
    if (!live || !*live || !table_) return;
    if (viewModel_->reportCount() == 0) {
      showTip(table_, QStringLiteral("还没有成绩报告哦"), std::string("null_exam"));
    } else {
      dismissTip(table_);
    }
    if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) {
      // An unknown answer counts as no more pages.
      more->setEnabled(viewModel_->hasMore().value_or(false));
      more->stopAnimating();
    }
    table_->reloadData();
  });
}

void QKLReportParentController::loadFailed(const Error& error) {
  std::weak_ptr<bool> alive = alive_;
  // The text is made now, because `error` is a reference that need not last until the queued call
  // runs.
  const QString text = QString::fromStdString(errorMessage(error));
  QTimer::singleShot(0, table_, [this, alive, text] {
    auto live = alive.lock();
    if (!live || !*live || !table_) return;
    showTip(table_, text, std::nullopt);
    if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) more->stopAnimating();
    table_->reloadData();
  });
}

void QKLReportParentController::openDetail(int section) {
  services_.models.record("20800_01");
  // All entries of a section belong to one exam, so row 0 is enough to find its id. The tap has
  // been recorded by then, even if no page can be opened below.
  const int64_t examId = viewModel_->examIdForIndexPath({section, 0});
  auto address = scoreReportAddress(services_.scoreReportHost.value_or(""), examId, viewModel_->reportUserId(), services_.qua);
  if (!address || !services_.makeTypedWebBrowser) return;
  auto browser = services_.makeTypedWebBrowser(*address, 1);
  if (!browser) return;
  browser->setTitle(title());
  browser->setHidesBottomBarWhenPushed(true);
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(std::move(browser), true);
}

// Never less than 1, so the column and width calculations stay positive before the table has a
// size.
double QKLReportParentController::availableWidth() const {
  const int width = table_ ? table_->width() : 0;
  return std::max(width, 1);
}

// Fits as many columns of at least kMinimumCellWidth as the table takes and refreshes
// defaultColumCount_ on the way. At a width of 375, 375 / 74 gives 5 columns: 7 entries are laid
// out 5 to a row, 75 wide each, while 3 entries share one row at 125 each.
double QKLReportParentController::itemWidthForSection(int section, int* perRow) {
  const double width = availableWidth();
  defaultColumCount_ = std::max(1, static_cast<int>(std::floor(width / kMinimumCellWidth)));
  const int n = viewModel_->scoreCellCountForReportIndex(section);
  if (n > 0 && n < defaultColumCount_) {
    if (perRow) *perRow = n;
    return std::floor(width / n);
  }
  if (perRow) *perRow = defaultColumCount_;
  return width / defaultColumCount_;
}

int QKLReportParentController::numberOfSections(TableView&) { return viewModel_ ? viewModel_->reportCount() : 0; }

int QKLReportParentController::numberOfRows(TableView&, int section) {
  const int n = viewModel_->scoreCellCountForReportIndex(section);
  if (n == 0) return 0;
  int perRow = 1;
  itemWidthForSection(section, &perRow);
  // Rounds up so that a partly filled last row counts: 7 entries at 5 per row give (7 + 4) / 5 = 2
  // rows.
  return (n + perRow - 1) / perRow;
}

TableViewCell* QKLReportParentController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* row = static_cast<QKLBehaveGridRowCell*>(table.dequeueReusableCell(QKLBehaveGridRowCell::kIdentifier));
  int perRow = 1;
  const double width = itemWidthForSection(indexPath.section, &perRow);
  const int n = viewModel_->scoreCellCountForReportIndex(indexPath.section);
  const int first = indexPath.row * perRow;
  // The last row gets just the remaining entries: with 7 entries at 5 per row, row 1 starts at
  // entry 5 and has 2 cells. The lower bound of 0 covers a row that lies past the end after the
  // column count has grown.
  const auto& cells = row->cellsFor(std::max(std::min(perRow, n - first), 0), width);
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    const CellIndexPath item{indexPath.section, first + i};
    QKLReportParentCell* cell = cells[static_cast<size_t>(i)];
    // This clears the cell and hides its value views, so it must come before the texts are set and
    // label1 is made visible again.
    cell->setReuseIdentifier(QKLReportParentCell::kNoneIconCell);
    cell->leftSeparator()->setVisible(item.row % perRow == 0);
    cell->title()->setText(viewModel_->scoreCellTitleStringForIndexPath(item).value_or(""));
    cell->icon1()->setVisible(false);
    cell->label1()->setVisible(true);
    cell->label1()->setText(viewModel_->scoreCellValueStringForIndexPath(item).value_or(""));
  }
  return row;
}

double QKLReportParentController::heightForHeader(TableView&, int section) {
  // Sections without the detail button get no header height; their footer keeps its height with
  // the button hidden.
  return viewModel_->isShowScoreDetailButtonForSection(section) ? 54 : 0;
}

TableViewHeaderFooterView* QKLReportParentController::viewForHeader(TableView& table, int section) {
  auto* header = static_cast<QKLReportHeader*>(table.dequeueReusableHeaderFooterView(QKLReportHeader::kIdentifier));
  header->setHeaderType(1);
  header->scoreTitleLabel()->setText(viewModel_->scoreHeaderStringForIndexPath({section, 0}).value_or(""));
  header->dateLabel()->setText(viewModel_->scoreTimeStringForIndexPath({section, 0}).value_or(""));
  return header;
}

TableViewHeaderFooterView* QKLReportParentController::viewForFooter(TableView& table, int section) {
  auto* footer = static_cast<QKLReportFooter*>(table.dequeueReusableHeaderFooterView(QKLReportFooter::kIdentifier));
  footer->section = section;
  footer->detailButton()->setVisible(viewModel_->isShowScoreDetailButtonForSection(section));
  footer->onDetail = [this](int tapped) { openDetail(tapped); };
  return footer;
}

}  // namespace qkl
