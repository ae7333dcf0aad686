/*
 * Drives a table from the storages its view model publishes. A factory method copies the named
 * storyboard out of a process-wide registry into a new controller, and loading the view registers
 * those cell factories with the table. Each storage that arrives becomes shown_, from which the
 * table callbacks answer. The same row block fills both the visible cell and an off-screen
 * template that is measured for the row's height, so the two paths have to prepare a cell alike.
 */
#include "common/screens/LayoutController.h"

#include <mutex>

#include "common/LayoutLink.h"
#include "foundation/Log.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace qkl {
namespace {

struct Storyboards {
  std::mutex mutex;
  std::map<std::string, LayoutController::Storyboard> byName;  // guarded by mutex
};

// Created on first use and never destroyed, so the registry stays usable during static
// initialisation and shutdown alike.
Storyboards& storyboards() {
  static Storyboards* instance = new Storyboards;
  return *instance;
}

}  // namespace

LayoutController::LayoutController() = default;

// The table was given this controller as data source and delegate and can outlive it, so both are
// cleared. table_ is already null if the table went first.
LayoutController::~LayoutController() {
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void LayoutController::registerStoryboard(const std::string& name, Storyboard storyboard) {
  std::lock_guard lock(storyboards().mutex);
  storyboards().byName[name] = std::move(storyboard);
}

bool LayoutController::hasStoryboard(const std::string& name) {
  std::lock_guard lock(storyboards().mutex);
  return storyboards().byName.count(name) != 0;
}

std::shared_ptr<LayoutController> LayoutController::instantiateWithStoryboardName(const std::string& name,
                                                                                  std::shared_ptr<LayoutViewModel> viewModel) {
  Storyboard storyboard;
  {
    // The storyboard is copied under the lock, so a later registration of the same name changes
    // only controllers made after it, and the factories run without the lock held.
    std::lock_guard lock(storyboards().mutex);
    auto found = storyboards().byName.find(name);
    if (found == storyboards().byName.end()) {
      QKL_LOG_ERROR("no storyboard named {}", name);
      return nullptr;
    }
    storyboard = found->second;
  }
  if (!viewModel) {
    QKL_LOG_ERROR("storyboard {} opened without a view model", name);
    return nullptr;
  }
  auto controller = std::make_shared<LayoutController>();
  controller->storyboard_ = std::move(storyboard);
  controller->viewModel_ = std::move(viewModel);
  return controller;
}

std::shared_ptr<LayoutController> LayoutController::instantiateWithLayoutLink(const std::string& url) {
  std::optional<LayoutLink> link = LayoutLink::parse(url);
  if (!link) return nullptr;
  return instantiateWithStoryboardName(link->storyboard, std::move(link->viewModel));
}

std::shared_ptr<NavigationController> LayoutController::instantiateNavWithStoryboardName(
    const std::string& name, std::shared_ptr<LayoutViewModel> viewModel) {
  auto controller = instantiateWithStoryboardName(name, std::move(viewModel));
  if (!controller) return nullptr;
  return std::make_shared<NavigationController>(controller);
}

void LayoutController::loadView() {
  table_ = new TableView(TableViewStyle::kGrouped);
  for (const auto& [identifier, factory] : storyboard_) table_->registerCell(identifier, factory);
  table_->setDataSource(this);
  table_->setDelegate(this);
  // Like a storyboard scene, the view starts at the window's size, which the view model reads
  // before the window places it.
  table_->resize(Window::kDefaultSize);
  setView(table_);
}

void LayoutController::viewDidLoad() {
  // Without a view model nothing is subscribed, shown_ stays null and the table has no sections.
  if (!viewModel_) return;
  viewModel_->setContainerWidth(view()->width());
  if (viewModel_->viewDidLoad()) viewModel_->viewDidLoad()(this);
  viewModel_->buildLayoutStorage();
  // The view model lives as long as this controller, which ends the observation when it goes.
  storageObservation_ += viewModel_->storageValues().subscribeNext([this](const std::shared_ptr<CellLayoutStorage>& storage) {
    // A null storage is passed over, which leaves the previous one on screen.
    if (storage) show(storage);
  });
}

void LayoutController::viewDidAppear(bool) {
  if (viewModel_) viewModel_->setActive(true);
}

void LayoutController::viewDidDisappear(bool) {
  if (viewModel_) viewModel_->setActive(false);
}

// Cached heights are keyed by index path, which can name another row in the new storage, so they
// go before the table reloads. The template cells stay, since they depend only on the storyboard.
void LayoutController::show(const std::shared_ptr<CellLayoutStorage>& storage) {
  shown_ = storage;
  heights_.clear();
  configHeaderAndFooter();
  table_->reloadData();
}

// Reuses the view already in place and changes only its height, cut to whole points: 44.6 gives
// 44. A new view starts at the full width. A storage without a header or footer takes the old one
// off the table.
void LayoutController::configHeaderAndFooter() {
  if (!shown_ || !table_) return;
  // Read before the branches, where a local named view hides the view() method.
  const double width = view()->width();
  if (const auto& header = shown_->tableHeader()) {
    QWidget* view = table_->tableHeaderView();
    if (view) {
      view->setGeometry(view->x(), view->y(), view->width(), static_cast<int>(header->height));
    } else {
      view = new View;
      view->setGeometry(0, 0, static_cast<int>(width), static_cast<int>(header->height));
    }
    // Set again so the table lays its rows out under the new height.
    table_->setTableHeaderView(view);
    // Runs on a reused view too, so the block may find what an earlier call added.
    if (header->configHeader) header->configHeader(view, this);
  } else {
    table_->setTableHeaderView(nullptr);
  }
  if (const auto& footer = shown_->tableFooter()) {
    QWidget* view = table_->tableFooterView();
    if (view) {
      view->setGeometry(view->x(), view->y(), view->width(), static_cast<int>(footer->height));
    } else {
      view = new View;
      view->setGeometry(0, 0, static_cast<int>(width), static_cast<int>(footer->height));
    }
    table_->setTableFooterView(view);
    if (footer->configFooter) footer->configFooter(view);
  } else {
    table_->setTableFooterView(nullptr);
  }
}

int LayoutController::numberOfSections(TableView&) { return shown_ ? shown_->numberOfSections() : 0; }

// Relies on numberOfSections reporting 0 while there is no storage, which leaves no section to ask
// about.
int LayoutController::numberOfRows(TableView&, int section) { return shown_->numberOfRowsInSection(section); }

TableViewCell* LayoutController::cellForRow(TableView& table, const IndexPath& indexPath) {
  const auto& row = shown_->layoutManagerForIndexPath({indexPath.section, indexPath.row});
  TableViewCell* cell = table.dequeueReusableCell(row->identifier());
  if (!cell) {
    QKL_LOG_ERROR("storyboard has no cell {}", row->identifier());
    cell = new TableViewCell(TableViewCellStyle::kDefault, row->identifier());
  }
  // Both settings are written in either case, since a reused cell can still carry those of its
  // last row. They come before configCell, which can therefore override them.
  const bool tappable = static_cast<bool>(row->didSelect());
  cell->setAccessoryType(tappable ? TableViewCellAccessoryType::kDisclosureIndicator : TableViewCellAccessoryType::kNone);
  cell->setSelectionStyle(tappable ? TableViewCellSelectionStyle::kDefault : TableViewCellSelectionStyle::kNone);
  if (row->configCell()) row->configCell()(cell, this);
  return cell;
}

std::string LayoutController::titleForHeader(TableView&, int section) {
  return shown_->layoutSectionForSection(section)->title().value_or("");
}

// Keeps one cell per identifier, built on first request, for as long as the controller lives.
// These cells are only measured, not handed to the table. An identifier the storyboard lacks gets
// a plain cell, as in cellForRow.
TableViewCell* LayoutController::templateCell(const std::string& identifier) {
  auto found = templates_.find(identifier);
  if (found != templates_.end()) return found->second.get();
  auto factory = storyboard_.find(identifier);
  std::unique_ptr<TableViewCell> cell(factory != storyboard_.end() ? factory->second()
                                                                    : new TableViewCell(TableViewCellStyle::kDefault, identifier));
  return templates_.emplace(identifier, std::move(cell)).first->second.get();
}

double LayoutController::heightForRow(TableView& table, const IndexPath& indexPath) {
  // A row's height depends on the width: the table asks again when its width changes.
  if (table.width() != heightsWidth_) {
    // Heights measured at 375 are all dropped by the first request at 414, then measured again row
    // by row.
    heights_.clear();
    heightsWidth_ = table.width();
  }
  auto cached = heights_.find(indexPath);
  if (cached != heights_.end()) return cached->second;
  const auto& row = shown_->layoutManagerForIndexPath({indexPath.section, indexPath.row});
  TableViewCell* cell = templateCell(row->identifier());
  // The template may still hold another row's content, so it is reset before the block fills it.
  // The accessory has to match what cellForRow sets, or the height could be measured for a
  // different cell than the one shown.
  cell->prepareForReuse();
  const bool tappable = static_cast<bool>(row->didSelect());
  cell->setAccessoryType(tappable ? TableViewCellAccessoryType::kDisclosureIndicator : TableViewCellAccessoryType::kNone);
  cell->setSelectionStyle(tappable ? TableViewCellSelectionStyle::kDefault : TableViewCellSelectionStyle::kNone);
  cell->resize(table.width(), static_cast<int>(table.rowHeight()));
  if (row->configCell()) row->configCell()(cell, this);
  const double height = cell->sizeThatFits(QSizeF(table.width(), 0)).height();
  heights_[indexPath] = height;
  return height;
}

double LayoutController::heightForHeader(TableView&, int section) { return shown_->layoutSectionForSection(section)->headerHeight(); }

double LayoutController::heightForFooter(TableView&, int section) { return shown_->layoutSectionForSection(section)->footerHeight(); }

void LayoutController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  // Comes before the block, since a new storage could give this index path to another row.
  table.deselectRow(indexPath, true);
  // The block may publish a new storage; hold on to the row meanwhile.
  auto row = shown_->layoutManagerForIndexPath({indexPath.section, indexPath.row});
  if (row->didSelect()) row->didSelect()(this, CellIndexPath{indexPath.section, indexPath.row});
}

}  // namespace qkl
