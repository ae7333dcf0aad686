// TableView's row and section changes: the visible cells follow their rows to the new index
// paths, and only new or reloaded rows are asked for cells.

#include <algorithm>
#include <set>

#include "foundation/Log.h"
#include "ui/TableView.h"

namespace qkl {
namespace {

// Where an old index lands once `removed` (old indexes) are gone and `inserted` (new indexes)
// are in; nothing when it was removed.
std::optional<int> mapIndex(int old, const std::set<int>& removed, const std::set<int>& inserted) {
  if (removed.count(old)) return std::nullopt;
  int index = old - static_cast<int>(std::distance(removed.begin(), removed.lower_bound(old)));
  for (int at : inserted) {
    if (at <= index) ++index;
  }
  return index;
}

}  // namespace

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ == 0) applyUpdates();
}

void TableView::insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  updates_.insertedRows.insert(updates_.insertedRows.end(), indexPaths.begin(), indexPaths.end());
  if (updateDepth_ == 0) applyUpdates();
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  updates_.deletedRows.insert(updates_.deletedRows.end(), indexPaths.begin(), indexPaths.end());
  if (updateDepth_ == 0) applyUpdates();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  updates_.reloadedRows.insert(updates_.reloadedRows.end(), indexPaths.begin(), indexPaths.end());
  if (updateDepth_ == 0) applyUpdates();
}

void TableView::insertSections(const std::vector<int>& sections, TableViewRowAnimation) {
  updates_.insertedSections.insert(updates_.insertedSections.end(), sections.begin(), sections.end());
  if (updateDepth_ == 0) applyUpdates();
}

void TableView::deleteSections(const std::vector<int>& sections, TableViewRowAnimation) {
  updates_.deletedSections.insert(updates_.deletedSections.end(), sections.begin(), sections.end());
  if (updateDepth_ == 0) applyUpdates();
}

void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation) {
  updates_.reloadedSections.insert(updates_.reloadedSections.end(), sections.begin(), sections.end());
  if (updateDepth_ == 0) applyUpdates();
}

void TableView::applyUpdates() {
  Updates updates = std::move(updates_);
  updates_ = Updates();
  if (!loaded_) {
    // Nothing shown yet: the next layout asks for everything anyway.
    return;
  }
  if (updates.empty()) return;
  const std::vector<int> oldCounts = counts_;
  const int oldSections = static_cast<int>(oldCounts.size());
  const int newSections = dataSource_ ? std::max(0, dataSource_->numberOfSections(*this)) : 0;

  std::set<int> deletedSections(updates.deletedSections.begin(), updates.deletedSections.end());
  std::set<int> insertedSections(updates.insertedSections.begin(), updates.insertedSections.end());
  std::set<int> reloadedSections(updates.reloadedSections.begin(), updates.reloadedSections.end());
  std::map<int, std::set<int>> deletedRows;   // old section -> old rows
  std::map<int, std::set<int>> insertedRows;  // new section -> new rows
  std::map<int, std::set<int>> reloadedRows;  // old section -> old rows
  for (const auto& path : updates.deletedRows) deletedRows[path.section].insert(path.row);
  for (const auto& path : updates.insertedRows) insertedRows[path.section].insert(path.row);
  for (const auto& path : updates.reloadedRows) reloadedRows[path.section].insert(path.row);

  // The counts must add up, as the rows already changed in the data source.
  bool consistent = newSections == oldSections + static_cast<int>(insertedSections.size()) -
                                       static_cast<int>(deletedSections.size());
  for (int old = 0; consistent && old < oldSections; ++old) {
    auto section = mapIndex(old, deletedSections, insertedSections);
    if (!section || reloadedSections.count(old)) continue;
    const int rows = std::max(0, dataSource_->numberOfRows(*this, *section));
    const int expected = oldCounts[static_cast<size_t>(old)] + static_cast<int>(insertedRows[*section].size()) -
                         static_cast<int>(deletedRows[old].size());
    if (rows != expected) consistent = false;
  }
  if (!consistent) {
    QKL_LOG_ERROR("table update does not match the data source's counts; reloading the whole table");
    reloadData();
    return;
  }

  auto mapPath = [&](const IndexPath& path) -> std::optional<IndexPath> {
    if (reloadedSections.count(path.section)) return std::nullopt;
    auto section = mapIndex(path.section, deletedSections, insertedSections);
    if (!section) return std::nullopt;
    if (reloadedRows[path.section].count(path.row)) return std::nullopt;
    auto row = mapIndex(path.row, deletedRows[path.section], insertedRows[*section]);
    if (!row) return std::nullopt;
    return IndexPath{*section, *row};
  };

  std::map<IndexPath, TableViewCell*> moved;
  for (auto& [path, cell] : visible_) {
    if (auto target = mapPath(path)) {
      moved[*target] = cell;
    } else {
      recycleCell(cell);
    }
  }
  visible_ = std::move(moved);
  for (auto& [section, view] : headers_) recycleSectionView(view);
  headers_.clear();
  for (auto& [section, view] : footers_) recycleSectionView(view);
  footers_.clear();
  if (selected_) selected_ = mapPath(*selected_);

  rebuildGeometry();
  // Cells that moved to rows that are gone now (the counts add up, so none should) go back.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!layout_.contains(it->first)) {
      recycleCell(it->second);
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  layoutContent();
}

}  // namespace qkl
