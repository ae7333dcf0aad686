#include "course/screens/CourseController.h"

#include <cmath>

#include "common/screens/FeatureGuideView.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/QKLControl.h"
#include "common/screens/ViewTips.h"
#include "course/screens/CourseCollectionHeaderView.h"
#include "course/screens/CourseItemCell.h"
#include "protocol/vq/VqTypes.h"
#include "foundation/MainQueue.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/View.h"

namespace qkl {
namespace {

constexpr uint64_t kCourseBannerType = 2;
constexpr double kBannerRatio = 0.37037035822868347;

}  // namespace

CourseController::CourseController(CourseScreenServices services) : services_(std::move(services)) { setTitle("学习"); }

CourseController::~CourseController() { *alive_ = false; }

void CourseController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->setBackgroundColor(Qt::white);
  table_->setSeparatorsVisible(false);
  setView(table_);
}

void CourseController::viewDidLoad() {
  tabBarItem()->setSelectedImageName("icon_study_hl");
  courseModel_ = std::make_shared<CourseViewModel>(services_.model);
  if (!tabBarItem()->title().empty()) setTitle(tabBarItem()->title());
  table_->setDataSource(this);
  table_->setDelegate(this);
  std::weak_ptr<bool> alive = alive_;
  following_ += courseModel_->courseModules().values().subscribeNext([this, alive](const auto&) {
    if (alive.expired()) return;
    setTableHeadView();
    reloadGrid();
  });
}

void CourseController::viewWillAppear(bool) {
  // The tab was selected (or shown first) when the navigation around this page comes into view
  // with it; coming back from a page pushed above it is no selection.
  NavigationController* navigation = navigationController();
  selectedAsTab_ = !navigation || !navigation->isAppeared();
  if (table_ && point_) table_->setContentOffset(*point_);
}

void CourseController::viewDidAppear(bool) {
  courseModel_->setActive(true);
  if (selectedAsTab_) load();
  selectedAsTab_ = false;
}

void CourseController::didScroll(TableView& table) {
  // The offset of the very bottom is not kept: the page comes back where the person left it
  // above the end.
  const QPointF offset = table.contentOffset();
  const double bottom = table.contentSize().height() - table.height();
  if (offset.y() == bottom) return;
  point_ = offset;
}

void CourseController::viewWillDisappear(bool) { FeatureGuideView::dismissFeatureGuideViewOnView(guideHost()); }

void CourseController::viewDidDisappear(bool) { courseModel_->setActive(false); }

QWidget* CourseController::guideHost() const {
  TabBarController* tabs = tabBarController();
  if (tabs && tabs->isViewLoaded()) return tabs->view();
  return table_ ? table_->window() : nullptr;
}

void CourseController::showFeatureGuideViewIfNeedWithCell(CourseItemCell* cell) {
  if (!services_.userDefaults) return;
  QPointer<CourseItemCell> target = cell;
  std::weak_ptr<bool> alive = alive_;
  MainQueue::current()->postAfter(std::chrono::milliseconds(300), [this, alive, target] {
    if (alive.expired() || !target || !services_.userDefaults || !isAppeared()) return;
    if (FeatureGuideView::hasShownFeatureGuide(*services_.userDefaults, kGuideKey, kGuideVersion)) return;
    NavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController().get() != this) return;
    std::vector<FeatureGuideItem> items{
        FeatureGuideItem::withView(target, 0, EdgeInsets{}, "txt_feature_homework_review_4.1.png", "我知道了")};
    FeatureGuideView::showGuideViewWithItems(std::move(items), guideHost(), kGuideKey, kGuideVersion, *services_.userDefaults);
  });
}

void CourseController::load() {
  if (!table_) return;
  if (!courseModel_->courseModules().value()) showTip(table_, kLoading, std::string("loading_bird"));
  std::weak_ptr<bool> alive = alive_;
  loads_ += courseModel_->getCourseModules().subscribe(
      [](const CourseViewModel::Reply&) {},
      [this, alive](const Error&) {
        if (alive.expired() || !table_ || courseModel_->courseModules().value()) return;
        // Without modules a failure empties the grid and offers to load again.
        table_->setTableFooterView(new QWidget());
        dismissOverylayTip(table_);
        showTip(table_, kFailed, std::string("fail_bird"));
        setActionTitle(table_, kRetry, [this, alive] {
          if (!alive.expired()) load();
        });
      },
      [this, alive] {
        if (alive.expired() || !table_) return;
        dismissOverylayTip(table_);
        layoutGrid();
      });
}

void CourseController::setTableHeadView() {
  if (bannerView_ || !services_.makeBanner || !table_) return;
  auto jumpEvent = services_.jumpEvent;
  banner_ = services_.makeBanner(kCourseBannerType, [jumpEvent](const std::string& url) {
    if (jumpEvent) jumpEvent(url, {{"name", "学习banner入口"}});
  });
  bannerView_ = banner_.view;
  if (!bannerView_) return;
  // Kept by the table, hidden, until it becomes the header (or goes with the table).
  bannerView_->setParent(table_);
  bannerView_->hide();
  const double width = services_.width();
  bannerView_->resize(static_cast<int>(width), static_cast<int>(width * kBannerRatio));
  std::weak_ptr<bool> alive = alive_;
  if (!banner_.fetch) return;
  banner_.fetch([this, alive] {
    if (alive.expired() || !table_) return;
    if (banner_.count && banner_.count() > 0 && bannerView_) {
      bannerView_->resize(table_->width() > 0 ? table_->width() : static_cast<int>(services_.width()),
                          static_cast<int>(services_.width() * kBannerRatio));
      table_->setTableHeaderView(bannerView_);
      return;
    }
    // Without banners the strip goes; the next module update makes and fetches a new one.
    table_->setTableHeaderView(nullptr);
    if (bannerView_) bannerView_->deleteLater();
    bannerView_ = nullptr;
    banner_ = BannerStrip();
  });
}

double CourseController::getCollectionViewHeight() const {
  std::optional<CourseViewModel::ModuleList> modules = courseModel_->courseModules().value();
  return modules ? CourseViewModel::collectionViewHeight(*modules) : 0;
}

void CourseController::reloadGrid() {
  if (!table_) return;
  auto* footer = new View();
  footer->setBackgroundColor(Qt::white);
  footerView_ = footer;
  headers_.clear();
  cells_.clear();
  std::optional<CourseViewModel::ModuleList> modules = courseModel_->courseModules().value();
  const size_t sections = modules ? modules->size() : 0;
  for (size_t section = 0; section < sections; ++section) {
    auto* header = new CourseCollectionHeaderView(footer);
    header->titleLabel()->setText(courseModel_->sectionTitle(static_cast<int64_t>(section)));
    headers_.push_back(header);
    const auto& module = (*modules)[section];
    const size_t count = module && module->pluginList() ? module->pluginList()->size() : 0;
    for (size_t row = 0; row < count; ++row) {
      std::shared_ptr<VQPlugin> plugin = courseModel_->entry(static_cast<int64_t>(section), static_cast<int64_t>(row));
      auto* cell = new CourseItemCell();
      cell->setParent(footer);
      cell->setProperty("section", static_cast<int>(section));
      cell->setProperty("row", static_cast<int>(row));
      if (plugin) {
        cell->titleLabel()->setText(plugin->title().value_or(""));
        cell->subTitleLabel()->setText(plugin->content().value_or(""));
        if (plugin->iconUrl() && !plugin->iconUrl()->empty()) qkl_setImageWithURL(*cell->itemIcon(), *plugin->iconUrl());
        cell->listenBadgeWithPushKey(plugin->key().value_or(""), services_.model.counts);
        cell->updateBadge();
      }
      std::weak_ptr<CourseViewModel> model = courseModel_;
      cell->setDidSelect([model, section, row] {
        if (auto live = model.lock()) live->didSelect(static_cast<int64_t>(section), static_cast<int64_t>(row));
      });
      cell->touchControl()->setBorderLineDirection(row % 3 == 2 ? QKLControl::kBottom : QKLControl::kBottom | QKLControl::kRight);
      cell->setAccessibleName(QString::fromStdString(plugin ? plugin->title().value_or("") : std::string()));
      cells_.push_back(cell);
      if (plugin && plugin->key() == "lesson.zyjc") showFeatureGuideViewIfNeedWithCell(cell);
    }
  }
  layoutGrid();
}

void CourseController::layoutGrid() {
  if (!table_ || !footerView_) return;
  const double width = table_->width() > 0 ? table_->width() : services_.width();
  const double side = CourseViewModel::itemWidth(width);
  const double middle = width - 2 * side;
  double y = 0;
  size_t next = 0;
  std::optional<CourseViewModel::ModuleList> modules = courseModel_->courseModules().value();
  const size_t sections = modules ? modules->size() : 0;
  for (size_t section = 0; section < sections && section < headers_.size(); ++section) {
    if (headers_[section]) headers_[section]->setGeometry(0, static_cast<int>(y), static_cast<int>(width), 30);
    y += CourseCollectionHeaderView::kHeight;
    const auto& module = (*modules)[section];
    const size_t count = module && module->pluginList() ? module->pluginList()->size() : 0;
    for (size_t row = 0; row < count && next < cells_.size(); ++row, ++next) {
      const size_t column = row % 3;
      const double x = column == 0 ? 0 : (column == 1 ? side : side + middle);
      const double w = column == 1 ? middle : side;
      const double top = y + std::floor(static_cast<double>(row) / 3) * kItemHeight;
      if (cells_[next]) cells_[next]->setGeometry(static_cast<int>(x), static_cast<int>(top), static_cast<int>(std::ceil(w)), static_cast<int>(kItemHeight));
    }
    y += std::ceil(static_cast<float>(count) / 3.0f) * kItemHeight;
  }
  // The footer is as tall as the grid's sum (a module without entries adds no title room there).
  footerView_->resize(static_cast<int>(width), static_cast<int>(std::max(y, getCollectionViewHeight())));
  table_->setTableFooterView(footerView_);
  // A rebuilt grid keeps the page where the person left it.
  if (point_) table_->setContentOffset(*point_);
}

}  // namespace qkl
