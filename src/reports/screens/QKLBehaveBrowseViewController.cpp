/*
 * Shows behaviour reports in a table, one section per report, with the grid items of a section
 * packed several to a table row. viewDidLoad makes the model and picks a start path by role; the
 * configuration, and on the general path the class list before it, is loaded ahead of the first
 * page. refreshReport then asks for a page, and pageArrived chooses between the pay guide and the
 * table. A class change, a purchase or a newly saved record clears the held reports before
 * fetching, so old and new pages do not mix.
 */
#include "reports/screens/QKLBehaveBrowseViewController.h"

#include <QMouseEvent>
#include <QTimer>
#include <cmath>
#include <set>

#include "common/screens/BarTextButton.h"
#include "common/screens/PopoverView.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "foundation/NotificationCenter.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "reports/QKLBehaveRecordManager.h"
#include "reports/screens/QKLBehaveBrowseViews.h"
#include "reports/screens/QKLReportParentCell.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

namespace qkl {

namespace {

constexpr int32_t kTeacherRole = 1;
constexpr int32_t kStaffRole = 3;
constexpr double kLegendHeight = 36;
constexpr double kTipHeight = 43;
const char* const kGuideTitle = "您尚未开通澜汀卡服务";
const char* const kGuideSubTitle = "开通后即可查看孩子在校表现情况，全面帮助孩子进步";

// The tip bar: a tap anywhere on it opens the tip.
class TipBar : public View {
 public:
  std::function<void()> onTap;
  using View::View;

 protected:
  // Qt delivers the release to the widget where the press began, even when the pointer has left
  // it, so the position test lets a user cancel by sliding off the bar.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (rect().contains(event->position().toPoint()) && onTap) onTap();
  }
};

}  // namespace

// closeOnRoleSwitch needs a shared_ptr to the screen, which does not exist yet inside the
// constructor. The call is therefore made here, and its result is kept with the screen in
// closing_.
std::shared_ptr<QKLBehaveBrowseViewController> QKLBehaveBrowseViewController::instantiate(ReportScreenServices services) {
  auto screen = std::shared_ptr<QKLBehaveBrowseViewController>(new QKLBehaveBrowseViewController(std::move(services)));
  screen->closing_ += screen->services_.closeOnRoleSwitch(screen);
  return screen;
}

QKLBehaveBrowseViewController::QKLBehaveBrowseViewController(ReportScreenServices services) : services_(std::move(services)) {
  setHidesBottomBarWhenPushed(true);
}

// Tells the showPage call that pageArrived defers that the screen is gone.
QKLBehaveBrowseViewController::~QKLBehaveBrowseViewController() { *alive_ = false; }

// An unknown name or a value of another type is ignored. classId has to be set before viewDidLoad,
// which reads it to choose the start path.
void QKLBehaveBrowseViewController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "classId" && std::holds_alternative<int64_t>(value)) classId_ = std::get<int64_t>(value);
  if (name == "subTitle" && std::holds_alternative<std::string>(value)) subTitle_ = std::get<std::string>(value);
}

void QKLBehaveBrowseViewController::loadView() {
  auto* root = new View();
  root->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  auto* tip = new TipBar(root);
  tip->setBackgroundColor(QColor(0xff, 0xf8, 0xe1));
  tip->onTap = [this] { tipViewTouched(); };
  tipView_ = tip;
  tipLabel_ = new Label(tip);
  tipLabel_->setTextFont(systemFont(14));
  tipLabel_->setTextColor(QColor(0xe6, 0x7e, 0x22));
  legend_ = new QKLBehaveLegendView(root);
  table_ = new TableView(TableViewStyle::kPlain, root);
  table_->setSeparatorsVisible(false);
  table_->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  table_->registerCell(QKLBehaveGridRowCell::kIdentifier, [] { return new QKLBehaveGridRowCell(); });
  table_->registerHeaderFooter(QKLBehaveCollectionHeader::kIdentifier, [] { return new QKLBehaveCollectionHeader(); });
  table_->registerHeaderFooter(QKLBehaveCollectionFooter::kIdentifier, [] { return new QKLBehaveCollectionFooter(); });
  // Stacks the tip bar, the legend and the table from the top. A hidden legend takes no room and a
  // hidden tip has tipsHeight_ 0; with both shown the table starts at 43 + 36 = 79. The guide,
  // when there is one, covers the whole view.
  root->setLayoutBlock([this](View& host) {
    const int w = host.width();
    int y = 0;
    if (tipView_) {
      tipView_->setGeometry(0, 0, w, static_cast<int>(tipsHeight_));
      if (tipLabel_) tipLabel_->setGeometry(15, 0, std::max(0, w - 30), static_cast<int>(tipsHeight_));
      y += static_cast<int>(tipsHeight_);
    }
    if (legend_ && legend_->isVisible()) {
      legend_->setGeometry(0, y, w, static_cast<int>(kLegendHeight));
      y += static_cast<int>(kLegendHeight);
    }
    if (table_) table_->setGeometry(0, y, w, std::max(0, host.height() - y));
    if (guide_) guide_->setGeometry(host.rect());
  });
  setView(root);
}

// Takes the table's width, or the view's while the table has none, and at least 1, so that the
// column arithmetic never works with zero.
double QKLBehaveBrowseViewController::availableWidth() const {
  const QWidget* host = table_ ? static_cast<const QWidget*>(table_.data()) : nullptr;
  const int width = host && host->width() > 0 ? host->width() : (isViewLoaded() ? const_cast<QKLBehaveBrowseViewController*>(this)->view()->width() : 0);
  return std::max(width, 1);
}

void QKLBehaveBrowseViewController::viewDidLoad() {
  hideTipView();
  legend_->setVisible(false);
  subTitle_ = "在校表现";
  // Made before the table gets its data source, because the row, header and footer callbacks use
  // the model without a null check.
  viewModel_ = std::make_unique<QKLBehaveBrowseViewModel>(services_.models);
  table_->setDataSource(this);
  table_->setDelegate(this);
  if (services_.clearCount) services_.clearCount("main.behavior");
  // The signal's first value is skipped and starts no load; later ones do.
  subscriptions_ += triggerInfiniteScrollingSignal(table_).skip(1).subscribeNext([this](const std::optional<std::string>&) {
    // A load already under way answers for this one.
    if (!viewModel_->isLoading()) refreshReport();
  });
  // Off until pageArrived learns from the model that a further page exists.
  if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) more->setEnabled(false);
  if (services_.notifications) {
    subscriptions_ += services_.notifications->addObserver("BaseServiceBuySuccess", [this](const Notification&) {
      // The page after the cursor would skip the reports the locked page held back.
      viewModel_->clearReports();
      refreshReport();
    });
  }
  const int32_t role = services_.models.loginRole();
  // Staff who arrive with a class are tied to that class and need no class list. Staff without one
  // take the general path, like the other roles.
  if (classId_ >= 1 && role == kStaffRole) {
    initForStaffRole();
  } else {
    initExceptStaffRole();
  }
  if (role != kTeacherRole) table_->setBackgroundColor(Qt::white);
}

void QKLBehaveBrowseViewController::initForStaffRole() {
  navigationItem()->setRightBarButtonItems({});
  // Reports are requested on completion of the configuration fetch; if it fails, the error tip is
  // shown and no report is asked for.
  subscriptions_ += viewModel_->fetchPerformanceConfig().subscribe([](bool) {}, [this](const Error& error) { loadFailed(error); },
                                                                   [this] {
                                                                     viewModel_->setClassId(classId_);
                                                                     viewModel_->clearReports();
                                                                     refreshReport();
                                                                   });
}

void QKLBehaveBrowseViewController::initExceptStaffRole() {
  titleView_ = QKLNavigationTitleView::instantiateWithTitle("", {});
  navigationItem()->setTitleView(titleView_);
  std::weak_ptr<bool> alive = alive_;
  // The fetches are chained, not parallel: the inner completion dereferences the class list, which
  // the outer fetch has to fill first.
  subscriptions_ += viewModel_->fetchClassList().subscribe([](bool) {}, [this](const Error& error) { loadFailed(error); }, [this] {
    subscriptions_ += viewModel_->fetchPerformanceConfig().subscribe(
        [](bool) {}, [this](const Error& error) { loadFailed(error); }, [this] {
          const auto& classes = *viewModel_->classList();
          // A class already chosen in the model is kept when there are two or more. A single class
          // becomes a plain title without a picker, an empty list loads at once with neither
          // picker nor record button, and otherwise the first of several classes is selected.
          if (viewModel_->classId() > 0 && classes.size() >= 2) {
            for (const auto& c : classes) {
              if (c->classId() == viewModel_->classId() && titleView_) titleView_->titleLabel()->setText(c->className_().value_or(""));
            }
          } else if (classes.size() == 1) {
            navigationItem()->setTitleView(nullptr);
            titleView_ = nullptr;
            setTitle(classes.front()->className_().value_or(""));
            viewModel_->setClassId(classes.front()->classId());
          } else if (classes.empty()) {
            navigationItem()->setTitleView(nullptr);
            titleView_ = nullptr;
            refreshReport();
            return;
          } else {
            if (titleView_) titleView_->titleLabel()->setText(classes.front()->className_().value_or(""));
            viewModel_->setClassId(classes.front()->classId());
          }
          resetRightbutton();
          if (titleView_) titleView_->setClickedBlock([this](bool up) { showClassPicker(up); });
          viewModel_->clearReports();
          refreshReport();
        });
  });
  if (services_.models.recordManager) {
    subscriptions_ += services_.models.recordManager->behaveRecordSucessd().signal().subscribeNext(
        [this](const std::vector<int64_t>& ids) {
          if (ids.empty()) return;
          const int64_t id = ids.front();
          const auto& classes = viewModel_->classList();
          // A record saved for another listed class switches the screen to that class. An id that
          // is not in the list leaves the selection alone, but the reports are reloaded either
          // way.
          if (id != viewModel_->classId() && classes && classes->size() >= 2) {
            for (const auto& c : *classes) {
              if (c->classId() != id) continue;
              if (titleView_) titleView_->titleLabel()->setText(c->className_().value_or(""));
              viewModel_->setClassId(id);
            }
          }
          viewModel_->clearReports();
          refreshReport();
        });
  }
}

// The class is set and the old reports are dropped before the fetch; otherwise the page of the new
// class would join the rows of the previous one.
void QKLBehaveBrowseViewController::chooseClass(int64_t classId, const std::string& name) {
  if (titleView_) titleView_->titleLabel()->setText(name);
  viewModel_->setClassId(classId);
  resetRightbutton();
  viewModel_->clearReports();
  refreshReport();
}

void QKLBehaveBrowseViewController::showClassPicker(bool up) {
  // Acts on opening only; the closing call has nothing to show.
  if (!up || !titleView_ || !viewModel_->classList()) return;
  auto* popover = new PopoverView();
  for (const auto& c : *viewModel_->classList()) {
    const std::string name = c->className_().value_or("");
    const int64_t id = c->classId();
    popover->addTitle(name, Image(), [this, id, name] { chooseClass(id, name); });
  }
  // A QPointer turns null if the title view is deleted while the popover is open, so the closing
  // callback cannot touch a dead widget.
  QPointer<QKLNavigationTitleView> title = titleView_;
  popover->showFromView(titleView_.data(), true, [title] {
    if (title) title->setArrowDown();
  });
}

void QKLBehaveBrowseViewController::refreshReport() {
  viewModel_->setLoadMore(true);
  // The loading overlay appears only while no report is held; a further page loads with the
  // present rows still visible.
  if (viewModel_->reportCount() == 0 && table_) showLoading(table_, QStringLiteral("加载中..."));
  loading_ += viewModel_->fetchBehaviourPeportSignal().subscribe(
      [this](const std::shared_ptr<QKLBehaveBrowseViewModel::ReportList>&) { pageArrived(); },
      [this](const Error& error) {
        // A failed load also takes away an earlier guide and redraws the grid from whatever the
        // model still holds.
        removeGuideView();
        loadFailed(error);
        reloadGrid();
      });
}

void QKLBehaveBrowseViewController::pageArrived() {
  // A guide from an earlier page goes first. guide_ holds a single pointer, so a second locked
  // page would otherwise leave the first guide on screen with nothing pointing to it.
  removeGuideView();
  viewModel_->setLoadMore(false);
  if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) {
    // An unknown hasMore counts as no further page.
    more->setEnabled(viewModel_->hasMore().value_or(false));
    more->stopAnimating();
  }
  // Status 1 stops here with the guide over the view; other statuses go on to showPage.
  if (viewModel_->privilegeStatus() == 1) {
    // The grid behind the guide shows what the model holds now: nothing, and no overlay.
    if (legend_) legend_->setVisible(false);
    if (table_) dismissTip(table_);
    reloadGrid();
    guide_ = QKLPayGuide::initWithTitle(QString::fromUtf8(kGuideTitle), QString::fromUtf8(kGuideSubTitle), [this] {
      // The address is read at the tap, not when the guide is made, so it is the one the model
      // holds by then.
      if (viewModel_->buyUrl()) push(services_.webBrowser(*viewModel_->buyUrl()));
    });
    // Becoming a child ties the guide's lifetime to the view. Qt does not show a widget parented
    // this way by itself, hence show, and raise puts it above the table and legend.
    guide_->setParent(view());
    guide_->setGeometry(view()->rect());
    guide_->show();
    guide_->raise();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  // After the merge, on the next turn of the main loop.
  QTimer::singleShot(0, view(), [this, alive] {
    auto live = alive.lock();
    if (live && *live) showPage();
  });
}

void QKLBehaveBrowseViewController::showPage() {
  if (!table_) return;
  if (viewModel_->privilegeStatus() == 2 && viewModel_->tip() && viewModel_->tip()->content()) {
    showTipViewWithTipString(QString::fromStdString(*viewModel_->tip()->content()));
  }
  // An empty result hides the legend and puts a tip over the table; a teacher who may record also
  // gets a button there that opens the categories. Once reports exist, the tip is dismissed and
  // the legend returns.
  if (viewModel_->reportCount() == 0) {
    legend_->setVisible(false);
    showTip(table_, QStringLiteral("暂未登记在校表现"), std::string("null_perform"));
    if (services_.models.loginRole() == kTeacherRole && viewModel_->canRecordBehave()) {
      setActionTitle(table_, QStringLiteral("立即登记"), [this] { openCategories(); });
    }
  } else {
    dismissTip(table_);
    legend_->setVisible(true);
    // Value type 1 supplies the great icon, type 2 the bad one, and the default icon goes between
    // them. Without an address the image stays as it is.
    if (auto url = viewModel_->headerImageUrlwithValueType(1)) legend_->greatImageView()->setImageURL(*url);
    if (auto url = viewModel_->defaultPresentImageUrlString()) legend_->normalImageView()->setImageURL(*url);
    if (auto url = viewModel_->headerImageUrlwithValueType(2)) legend_->badImageView()->setImageURL(*url);
  }
  if (!viewModel_->canRecordBehave()) setTitle(viewModel_->titleWithSubTitle(subTitle_));
  if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) more->stopAnimating();
  view()->update();
  // The legend may just have been shown or hidden, and the table's top edge depends on that.
  if (auto* root = dynamic_cast<View*>(view())) root->setNeedsLayout();
  reloadGrid();
}

void QKLBehaveBrowseViewController::loadFailed(const Error& error) {
  if (!table_) return;
  showOverlayTip(table_, QString::fromStdString(errorMessage(error)));
  // A failed page does not reach pageArrived, so the scrolling indicator has to be stopped here as
  // well.
  if (auto* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)) more->stopAnimating();
}

void QKLBehaveBrowseViewController::removeGuideView() {
  if (guide_) {
    // deleteLater leaves the guide alive until the event loop runs, so it is hidden now to vanish
    // at once.
    guide_->hide();
    guide_->deleteLater();
  }
  guide_ = nullptr;
}

void QKLBehaveBrowseViewController::showTipViewWithTipString(const QString& text) {
  // The layout block sizes the bar from tipsHeight_, not from its visibility, so height and
  // visibility change together here and in hideTipView.
  tipsHeight_ = kTipHeight;
  if (tipView_) tipView_->setVisible(true);
  if (tipLabel_) tipLabel_->setText(text);
  if (auto* root = dynamic_cast<View*>(view())) root->setNeedsLayout();
}

void QKLBehaveBrowseViewController::hideTipView() {
  tipsHeight_ = 0;
  if (tipView_) tipView_->setVisible(false);
  if (isViewLoaded()) {
    if (auto* root = dynamic_cast<View*>(view())) root->setNeedsLayout();
  }
}

// One tap dismisses the bar, with or without an address to open. A later page with status 2 and a
// text brings it back.
void QKLBehaveBrowseViewController::tipViewTouched() {
  if (viewModel_ && viewModel_->tip() && viewModel_->tip()->url()) push(services_.webBrowser(*viewModel_->tip()->url()));
  hideTipView();
}

void QKLBehaveBrowseViewController::resetRightbutton() {
  if (!viewModel_->canRecordBehave()) {
    navigationItem()->setRightBarButtonItems({});
    return;
  }
  navigationItem()->setRightBarButtonItems(barTextButtonItems("登记", 16, [this] { openCategories(); }));
}

void QKLBehaveBrowseViewController::openCategories() {
  services_.models.record("20600_01");
  auto screen = services_.instantiate("QKLBehaveCategoryViewController");
  // The class id is handed over before the push, so the new screen has it when it appears. A null
  // screen fails the cast and is then turned away by push.
  if (auto* routed = dynamic_cast<RouteTarget*>(screen.get())) routed->setRouteValue("classId", RouteValue(viewModel_->classId()));
  push(screen);
}

void QKLBehaveBrowseViewController::push(std::shared_ptr<ViewController> screen) {
  if (!screen) return;
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(std::move(screen), true);
}

void QKLBehaveBrowseViewController::reloadGrid() {
  // Heights of comments no longer shown go; those still shown are kept.
  std::set<const void*> shown;
  for (int section = 0; section < viewModel_->reportCount(); ++section) shown.insert(viewModel_->commentsWithSection(section).get());
  std::erase_if(footerHeights_, [&shown](const auto& entry) { return !shown.contains(entry.first); });
  if (table_) table_->reloadData();
}

// Works out how many items share a row and how wide they are. It also records the column count in
// the model, where cellForRow reads it back to place separators.
double QKLBehaveBrowseViewController::itemWidthForSection(int section, int* perRow) {
  const double width = availableWidth();
  defaultColumCount_ = std::max(1, static_cast<int>(std::floor(width / kMinimumCellWidth)));
  defaultItemWidth_ = width / defaultColumCount_;
  const int n = viewModel_->cellCountForReportForIndex(section);
  // A section with fewer items than columns spreads them over the full width. If the minimum were
  // 90, a width of 375 would give 4 columns of 93.75, but a section of 3 items gets 3 columns of
  // 125. An empty section takes the default columns.
  if (n > 0 && n < defaultColumCount_) {
    viewModel_->updateOrInsertCellCountPerRow(static_cast<unsigned>(n), static_cast<unsigned>(section));
    if (perRow) *perRow = n;
    return std::floor(width / n);
  }
  viewModel_->updateOrInsertCellCountPerRow(static_cast<unsigned>(defaultColumCount_), static_cast<unsigned>(section));
  if (perRow) *perRow = defaultColumCount_;
  return defaultItemWidth_;
}

int QKLBehaveBrowseViewController::numberOfSections(TableView&) { return viewModel_ ? viewModel_->reportCount() : 0; }

int QKLBehaveBrowseViewController::numberOfRows(TableView&, int section) {
  const int n = viewModel_->cellCountForReportForIndex(section);
  if (n == 0) return 0;
  int perRow = 1;
  itemWidthForSection(section, &perRow);
  // Rounds up so that a partly filled last row counts: 7 items at 3 per row give (7 + 3 - 1) / 3 =
  // 3 rows.
  return (n + perRow - 1) / perRow;
}

TableViewCell* QKLBehaveBrowseViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* row = static_cast<QKLBehaveGridRowCell*>(table.dequeueReusableCell(QKLBehaveGridRowCell::kIdentifier));
  int perRow = 1;
  // Has to run before getCellCountPerRowForSection below, because this call stores the count that
  // one returns.
  const double width = itemWidthForSection(indexPath.section, &perRow);
  const int n = viewModel_->cellCountForReportForIndex(indexPath.section);
  const int first = indexPath.row * perRow;
  // The last row may be short: with 7 items at 3 per row, row 2 starts at item 6 and holds min(3,
  // 1) = 1 cell.
  const int count = std::min(perRow, n - first);
  const auto& cells = row->cellsFor(std::max(count, 0), width);
  const unsigned columns = viewModel_->getCellCountPerRowForSection(static_cast<unsigned>(indexPath.section));
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    const CellIndexPath item{indexPath.section, first + i};
    const int values = viewModel_->valuesCountForIndexPath(item);
    QKLReportParentCell* cell = cells[static_cast<size_t>(i)];
    cell->setReuseIdentifier(values == 0 ? QKLReportParentCell::kNoneIconCell
                             : values == 1 ? QKLReportParentCell::kSingleIconCell
                                           : QKLReportParentCell::kDoubleIconCell);
    // Marks the first item of a row: with 3 columns these are items 0, 3 and 6. The columns > 0
    // test keeps the modulo from dividing by zero.
    cell->leftSeparator()->setVisible(columns > 0 && item.row % static_cast<int>(columns) == 0);
    cell->title()->setText(viewModel_->cellTitleStringForIndexPath(item).value_or(""));
    cell->label1()->setText(viewModel_->cellValueStringForIndexPath(item, 0).value_or(""));
    cell->label2()->setText(viewModel_->cellValueStringForIndexPath(item, 1).value_or(""));
    if (auto url = viewModel_->cellImageUrlForIndexPath(item, 0)) cell->icon1()->setImageURL(*url);
    if (auto url = viewModel_->cellImageUrlForIndexPath(item, 1)) cell->icon2()->setImageURL(*url);
  }
  return row;
}

double QKLBehaveBrowseViewController::heightForRow(TableView&, const IndexPath&) { return kItemHeight; }

double QKLBehaveBrowseViewController::heightForHeader(TableView&, int) { return viewModel_->canRecordBehave() ? 44 : 54; }

double QKLBehaveBrowseViewController::heightForFooter(TableView&, int section) {
  // A section whose details are folded away gets no footer height, so its comments are not
  // measured.
  if (!viewModel_->showDetailForSection(section)) return 0;
  auto comments = viewModel_->commentsWithSection(section);
  const double width = availableWidth();
  auto found = footerHeights_.find(comments.get());
  // A measured height is reused for the same comment list at the same width. After a resize the
  // widths differ, and the entry is measured again and overwritten.
  if (found != footerHeights_.end() && found->second.width == width) return found->second.height;
  const double height = QKLBehaveCollectionFooter::heightForComments(comments.get(), width);
  footerHeights_[comments.get()] = FooterHeight{comments, width, height};
  return height;
}

TableViewHeaderFooterView* QKLBehaveBrowseViewController::viewForHeader(TableView& table, int section) {
  auto* header = static_cast<QKLBehaveCollectionHeader*>(table.dequeueReusableHeaderFooterView(QKLBehaveCollectionHeader::kIdentifier));
  const bool canRecord = viewModel_->canRecordBehave();
  header->bottomSperator()->setVisible(!canRecord);
  header->aggregatedLabel()->setVisible(!canRecord);
  header->section = section;
  const CellIndexPath path{section, 0};
  header->setFirstLabelText(QString::fromStdString(viewModel_->firstLabelTextWithIndexPath(path).value_or("")));
  header->secondLabel()->setText(viewModel_->seconedLabelTextWithIndexPath(path).value_or(""));
  // One type picks both the icon and the total beside it, so the two cannot disagree.
  const int type1 = viewModel_->valueTypeWithIndex(0);
  const int type2 = viewModel_->valueTypeWithIndex(1);
  if (auto url = viewModel_->headerImageUrlwithValueType(type1)) header->firstIcon()->setImageURL(*url);
  header->numberLabel1()->setText(viewModel_->headerTotalCountWithSection(section, type1).value_or(""));
  if (auto url = viewModel_->headerImageUrlwithValueType(type2)) header->secondIcon()->setImageURL(*url);
  header->numberLabel2()->setText(viewModel_->headerTotalCountWithSection(section, type2).value_or(""));
  if (canRecord) {
    header->onTouched = [this](int touched) {
      // The section arrives with the touch instead of being captured. Reversing its status can
      // change whether its details show, so the grid is reloaded to ask for the heights again.
      viewModel_->reverseReprotStatusWithIndexPath({touched, 0});
      reloadGrid();
    };
  }
  const int32_t role = services_.models.loginRole();
  auto comments = viewModel_->commentsWithSection(section);
  // The comment count is for teachers and staff, and only when there is at least one comment. The
  // test also covers a null list, which the dereference below relies on.
  const bool showCount = (role == kTeacherRole || role == kStaffRole) && comments && !comments->empty();
  header->totalComment()->setVisible(showCount);
  header->totalCommentBubble()->setVisible(showCount);
  if (showCount) header->totalComment()->setText(std::to_string(comments->size()));
  return header;
}

TableViewHeaderFooterView* QKLBehaveBrowseViewController::viewForFooter(TableView& table, int section) {
  auto* footer = static_cast<QKLBehaveCollectionFooter*>(table.dequeueReusableHeaderFooterView(QKLBehaveCollectionFooter::kIdentifier));
  footer->setComments(viewModel_->commentsWithSection(section));
  return footer;
}

}  // namespace qkl
