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

void TableView::rebuildChangedSections(const std::vector<int>& oldCounts, int newSections, const std::set<int>& deletedSections,
                                       const std::set<int>& insertedSections, const std::set<int>& reloadedSections,
                                       const std::map<int, std::set<int>>& deletedRows,
                                       const std::map<int, std::set<int>>& insertedRows,
                                       const std::map<int, std::set<int>>& reloadedRows) {
  // Only the sections the change names are asked for their heights; the others keep theirs.
  auto named = [](const std::map<int, std::set<int>>& rows, int section) {
    auto found = rows.find(section);
    return found != rows.end() && !found->second.empty();
  };
  const int oldSections = static_cast<int>(oldCounts.size());
  std::vector<TableLayout::NextSection> next(static_cast<size_t>(newSections));
  std::vector<bool> asked(static_cast<size_t>(newSections), true);
  for (int old = 0; old < oldSections; ++old) {
    auto section = mapIndex(old, deletedSections, insertedSections);
    if (!section || reloadedSections.count(old) || named(deletedRows, old) || named(reloadedRows, old) ||
        named(insertedRows, *section)) {
      continue;
    }
    next[static_cast<size_t>(*section)].kept = old;
    asked[static_cast<size_t>(*section)] = false;
  }
  std::vector<int> counts(static_cast<size_t>(newSections));
  for (int s = 0; s < newSections; ++s) {
    TableLayout::NextSection& section = next[static_cast<size_t>(s)];
    if (!asked[static_cast<size_t>(s)]) {
      counts[static_cast<size_t>(s)] = oldCounts[static_cast<size_t>(section.kept)];
      continue;
    }
    const int rows = std::max(0, dataSource_->numberOfRows(*this, s));
    counts[static_cast<size_t>(s)] = rows;
    section.headerHeight = headerHeightFor(s);
    section.footerHeight = footerHeightFor(s);
    section.rowHeights.assign(static_cast<size_t>(rows), rowHeight_);
    for (int r = 0; r < rows; ++r) {
      const double height = delegate_ ? delegate_->heightForRow(*this, IndexPath{s, r}) : -1;
      if (height >= 0) section.rowHeights[static_cast<size_t>(r)] = height;
    }
  }
  counts_ = std::move(counts);
  layout_.rebuild(std::move(next), tableHeader_ ? tableHeader_->height() : 0, tableFooter_ ? tableFooter_->height() : 0);
  setContentSize(QSizeF(viewport()->width(), layout_.contentHeight()));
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

  // The counts must add up, as the rows already changed in the data source: the sections', and
  // the rows' of each section whose rows the change names (the others are taken as they were).
  auto sizeOf = [](const std::map<int, std::set<int>>& rows, int section) {
    auto found = rows.find(section);
    return found == rows.end() ? 0 : static_cast<int>(found->second.size());
  };
  bool consistent = newSections == oldSections + static_cast<int>(insertedSections.size()) -
                                       static_cast<int>(deletedSections.size());
  std::set<int> named;
  for (const auto& rows : {deletedRows, reloadedRows}) {
    for (const auto& [section, paths] : rows) named.insert(section);
  }
  for (const auto& [section, paths] : insertedRows) {
    // The old section that became this one, when one did.
    for (int old = section - static_cast<int>(insertedSections.size()); old <= section + static_cast<int>(deletedSections.size()); ++old) {
      if (old >= 0 && old < oldSections && mapIndex(old, deletedSections, insertedSections) == section) named.insert(old);
    }
  }
  for (int old : named) {
    if (!consistent) break;
    if (old < 0 || old >= oldSections) {
      consistent = false;
      break;
    }
    auto section = mapIndex(old, deletedSections, insertedSections);
    if (!section || reloadedSections.count(old)) continue;
    const int rows = std::max(0, dataSource_->numberOfRows(*this, *section));
    const int expected = oldCounts[static_cast<size_t>(old)] + sizeOf(insertedRows, *section) - sizeOf(deletedRows, old);
    if (rows != expected) consistent = false;
  }
  for (const auto& [section, paths] : insertedRows) {
    // Rows inserted into a section that is new, or into no section at all.
    if (section < 0 || section >= newSections) consistent = false;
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
    static const std::set<int> none;
    auto rowsOf = [](const std::map<int, std::set<int>>& rows, int at) -> const std::set<int>& {
      auto found = rows.find(at);
      return found == rows.end() ? none : found->second;
    };
    if (rowsOf(reloadedRows, path.section).count(path.row)) return std::nullopt;
    auto row = mapIndex(path.row, rowsOf(deletedRows, path.section), rowsOf(insertedRows, *section));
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

  if (!delegate_ || viewport()->width() != lastWidth_) {
    rebuildGeometry();
  } else {
    rebuildChangedSections(oldCounts, newSections, deletedSections, insertedSections, reloadedSections, deletedRows,
                           insertedRows, reloadedRows);
  }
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
