#include "circle/screens/FeedTableController.h"

#include "circle/screens/FeedCells.h"
#include "circle/screens/LayoutTableView.h"
#include "ui/TableViewCell.h"

namespace qkl {

FeedTableController::FeedTableController() = default;

FeedTableController::~FeedTableController() {
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void FeedTableController::loadView() {
  table_ = new LayoutTableView;
  table_->padding = feedcell::kPadding;
  table_->leftMargin = feedcell::kLeftMargin;
  table_->rightMargin = feedcell::kRightMargin;
  table_->setBackgroundColor(Qt::white);
  setView(table_);
}

void FeedTableController::viewDidLoad() {
  ViewController::viewDidLoad();
  table_->setDataSource(this);
  table_->setDelegate(this);
}

void FeedTableController::setLayouts(std::vector<std::shared_ptr<FeedLayoutManager>> layouts) {
  setCellLayouts(std::vector<std::shared_ptr<CellLayout>>(layouts.begin(), layouts.end()));
}

void FeedTableController::setCellLayouts(std::vector<std::shared_ptr<CellLayout>> layouts) {
  cells_ = std::move(layouts);
  layouts_.clear();
  feedRows_.clear();
  feedRows_.reserve(cells_.size());
  for (const auto& layout : cells_) {
    layout->setParentController(this);
    auto feed = std::dynamic_pointer_cast<FeedLayoutManager>(layout);
    feedRows_.push_back(feed.get());
    if (feed) layouts_.push_back(std::move(feed));
  }
  if (table_) table_->reloadData();
}

CellLayout* FeedTableController::layoutOf(int section) {
  if (section < 0 || static_cast<size_t>(section) >= cells_.size()) return nullptr;
  // Rows measured for another width are measured again; rows laid out for this width elsewhere
  // (another table of posts) are kept.
  if (FeedLayoutManager* feed = feedRows_[static_cast<size_t>(section)]) {
    if (table_ && feed->measuredWidth != table_->width()) feed->hasLayout = false;
    if (!feed->hasLayout) feed->layoutWithContainer(table_);
    return feed;
  }
  CellLayout* layout = cells_[static_cast<size_t>(section)].get();
  layout->layoutWithContainer(table_);
  return layout;
}

int FeedTableController::numberOfSections(TableView&) { return static_cast<int>(cells_.size()); }

int FeedTableController::numberOfRows(TableView&, int section) {
  CellLayout* layout = layoutOf(section);
  return layout ? static_cast<int>(layout->rowCount()) : 0;
}

TableViewCell* FeedTableController::cellForRow(TableView& table, const IndexPath& indexPath) {
  CellLayout* layout = layoutOf(indexPath.section);
  if (!layout) return nullptr;
  const std::string identifier = layout->identifierForRow(indexPath.row);
  TableViewCell* cell = table.dequeueReusableCell(identifier);
  if (!cell) cell = table.dequeueReusableCell("QKLFooterCell");
  layout->setParentController(this);
  layout->configCell(cell, indexPath.row, &table);
  return cell;
}

double FeedTableController::heightForRow(TableView&, const IndexPath& indexPath) {
  CellLayout* layout = layoutOf(indexPath.section);
  return layout ? layout->heightForRow(indexPath.row) : 0;
}

}  // namespace qkl
