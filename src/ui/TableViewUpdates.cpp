// TableView's row and section changes: the visible cells follow their rows to the new index
// paths, and only new or reloaded rows are asked for cells.

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <set>

#include "foundation/Log.h"
#include "ui/TableView.h"

namespace qkl {
namespace {

int toPixelRow(double y) { return static_cast<int>(std::lround(y)); }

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

// mapIndex() of every old index at once, -1 for the removed ones: the kept indexes, in order,
// take the new indexes that are not inserted, in order.
std::vector<int> mapIndexes(int oldCount, const std::set<int>& removed, const std::set<int>& inserted) {
  std::vector<int> mapped(static_cast<size_t>(std::max(0, oldCount)), -1);
  auto gone = removed.begin();
  auto added = inserted.begin();
  int next = 0;
  for (int old = 0; old < oldCount; ++old) {
    while (gone != removed.end() && *gone < old) ++gone;
    if (gone != removed.end() && *gone == old) continue;
    while (added != inserted.end() && *added <= next) {
      if (*added == next) ++next;
      ++added;
    }
    mapped[static_cast<size_t>(old)] = next++;
  }
  return mapped;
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

void TableView::reconfigureRows(const std::vector<IndexPath>& indexPaths) {
  updates_.reconfiguredRows.insert(updates_.reconfiguredRows.end(), indexPaths.begin(), indexPaths.end());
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
  auto measure = [this](int s, TableLayout::NextSection& section) {
    const int rows = std::max(0, dataSource_->numberOfRows(*this, s));
    section.headerHeight = headerHeightFor(s);
    section.footerHeight = footerHeightFor(s);
    measureRows(s, rows, section.rowHeights);
    return rows;
  };
  auto addNamed = [](std::set<int>& into, const std::map<int, std::set<int>>& rows) {
    for (const auto& [section, paths] : rows) {
      if (!paths.empty()) into.insert(section);
    }
  };
  const double header = tableHeader_ ? tableHeader_->height() : 0;
  const double footer = tableFooter_ ? tableFooter_->height() : 0;
  if (deletedSections.empty() && insertedSections.empty()) {
    // No section comes or goes (a row of a post changed, came or went): the sections named are
    // measured again, and only those below them move.
    std::set<int> named = reloadedSections;
    addNamed(named, deletedRows);
    addNamed(named, insertedRows);
    addNamed(named, reloadedRows);
    std::vector<std::pair<int, TableLayout::NextSection>> changed;
    changed.reserve(named.size());
    for (int s : named) {
      if (s < 0 || s >= newSections) continue;
      changed.emplace_back(s, TableLayout::NextSection());
      counts_[static_cast<size_t>(s)] = measure(s, changed.back().second);
    }
    layout_.replaceSections(std::move(changed), header, footer);
    setContentSize(QSizeF(viewport()->width(), layout_.contentHeight()));
    return;
  }
  const int oldSections = static_cast<int>(oldCounts.size());
  const bool inRange = std::all_of(deletedSections.begin(), deletedSections.end(), [&](int s) { return s >= 0 && s < oldSections; }) &&
                       std::all_of(insertedSections.begin(), insertedSections.end(), [&](int s) { return s >= 0 && s < newSections; });
  if (!inRange) {
    rebuildGeometry();
    return;
  }
  // The sections asked for their heights (new indexes): the new ones, and those whose rows the
  // change names; the others keep theirs, moved along.
  std::set<int> asked = insertedSections;
  std::set<int> remeasured = reloadedSections;
  addNamed(remeasured, deletedRows);
  addNamed(remeasured, reloadedRows);
  const std::vector<int> mapped = mapIndexes(oldSections, deletedSections, insertedSections);
  for (int old : remeasured) {
    if (old >= 0 && old < oldSections && mapped[static_cast<size_t>(old)] >= 0) asked.insert(mapped[static_cast<size_t>(old)]);
  }
  for (const auto& [section, paths] : insertedRows) {
    if (!paths.empty() && section >= 0 && section < newSections) asked.insert(section);
  }
  // The counts follow the sections as the layout's do.
  std::vector<int> counts(static_cast<size_t>(newSections), 0);
  auto added = insertedSections.begin();
  int old = 0;
  for (int s = 0; s < newSections; ++s) {
    if (added != insertedSections.end() && *added == s) {
      ++added;
      continue;
    }
    while (old < oldSections && mapped[static_cast<size_t>(old)] < 0) ++old;
    if (old < oldSections) counts[static_cast<size_t>(s)] = oldCounts[static_cast<size_t>(old++)];
  }
  std::vector<std::pair<int, TableLayout::NextSection>> measured;
  measured.reserve(asked.size());
  for (int s : asked) {
    measured.emplace_back(s, TableLayout::NextSection());
    counts[static_cast<size_t>(s)] = measure(s, measured.back().second);
  }
  counts_ = std::move(counts);
  layout_.spliceSections(deletedSections, insertedSections, std::move(measured), header, footer);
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
  std::map<int, std::set<int>> reconfiguredRows;  // old section -> old rows
  for (const auto& path : updates.deletedRows) deletedRows[path.section].insert(path.row);
  for (const auto& path : updates.insertedRows) insertedRows[path.section].insert(path.row);
  for (const auto& path : updates.reloadedRows) reloadedRows[path.section].insert(path.row);
  for (const auto& path : updates.reconfiguredRows) reconfiguredRows[path.section].insert(path.row);

  // The counts must add up, as the rows already changed in the data source: the sections', and
  // the rows' of each section whose rows the change names (the others are taken as they were).
  auto sizeOf = [](const std::map<int, std::set<int>>& rows, int section) {
    auto found = rows.find(section);
    return found == rows.end() ? 0 : static_cast<int>(found->second.size());
  };
  bool consistent = newSections == oldSections + static_cast<int>(insertedSections.size()) -
                                       static_cast<int>(deletedSections.size());
  std::set<int> named;
  for (const auto* rows : {&deletedRows, &reloadedRows, &reconfiguredRows}) {
    for (const auto& [section, paths] : *rows) named.insert(section);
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

  // Where a row lands, or nothing when it goes or is reloaded (its cell goes with it); a row
  // filled again in place keeps its cell.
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

  // The cells of rows that go are queued only after the blit below: hiding one first would mark
  // its place for painting, and Qt copies no pixels over a place waiting to be painted.
  std::map<IndexPath, TableViewCell*> moved;
  std::vector<TableViewCell*> leaving;
  for (auto& [path, cell] : visible_) {
    if (auto target = mapPath(path)) {
      moved[*target] = cell;
    } else {
      leaving.push_back(cell);
    }
  }
  visible_ = std::move(moved);
  if (selected_) selected_ = mapPath(*selected_);

  const bool sameWidth = delegate_ && viewport()->width() == lastWidth_;
  if (!sameWidth) {
    rebuildGeometry();
  } else {
    // Rows filled again in place are measured again as reloaded ones are.
    std::map<int, std::set<int>> measuredRows = reloadedRows;
    for (const auto& [section, rows] : reconfiguredRows) measuredRows[section].insert(rows.begin(), rows.end());
    rebuildChangedSections(oldCounts, newSections, deletedSections, insertedSections, reloadedSections, deletedRows,
                           insertedRows, measuredRows);
  }
  // Cells that moved to rows that are gone now (the counts add up, so none should) go back.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!layout_.contains(it->first)) {
      leaving.push_back(it->second);
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  const QRect blitted = sameWidth ? blitShiftedRows(leaving) : QRect();
  for (auto& [section, view] : headers_) recycleSectionView(view);
  headers_.clear();
  for (auto& [section, view] : footers_) recycleSectionView(view);
  footers_.clear();
  for (TableViewCell* cell : leaving) {
    // A cell whose place the blit covered with rows that moved there needs no painting there.
    if (!blitted.isEmpty() && blitted.contains(cell->geometry())) {
      quietly(cell, [&] { recycleCell(cell); });
    } else {
      recycleCell(cell);
    }
  }
  layoutContent();
  quietCells_.clear();
  // Last, in their places: what the filling dirties is where the cell stands now.
  for (const auto& [section, rows] : reconfiguredRows) {
    for (int row : rows) {
      if (auto target = mapPath(IndexPath{section, row})) refillCell(*target);
    }
  }
}

QRect TableView::blitShiftedRows(const std::vector<TableViewCell*>& leaving) {
  quietCells_.clear();
  QWidget* port = viewport();
  if (!port->isVisible() || !port->updatesEnabled()) return {};
  const int viewHeight = port->height();
  const int width = port->width();
  const double offset = contentOffset().y();
  struct Shift {
    TableViewCell* cell;
    QRect from;
    std::optional<QRect> to;  // none: the cell leaves
  };
  std::vector<Shift> shifts;
  shifts.reserve(visible_.size() + leaving.size());
  for (const auto& [path, cell] : visible_) {
    const double rowTop = layout_.rowTop(path);
    const int y0 = toPixelRow(rowTop - offset);
    const int y1 = toPixelRow(rowTop + layout_.rowHeight(path) - offset);
    shifts.push_back({cell, cell->geometry(), QRect(0, y0, width, y1 - y0)});
  }
  for (TableViewCell* cell : leaving) shifts.push_back({cell, cell->geometry(), std::nullopt});
  // From the lowest cell up, the run of cells that all move by one distance and keep their size.
  // A cell Qt holds opaque would be moved by a copy of its own, over the blit's.
  std::sort(shifts.begin(), shifts.end(), [](const Shift& a, const Shift& b) { return a.from.top() > b.from.top(); });
  int dy = 0;
  size_t run = 0;
  for (; run < shifts.size(); ++run) {
    const Shift& shift = shifts[run];
    const int by = shift.to ? shift.to->top() - shift.from.top() : 0;
    const bool opaque = shift.cell->testAttribute(Qt::WA_OpaquePaintEvent) || shift.cell->autoFillBackground();
    if (!shift.to || shift.to->size() != shift.from.size() || by == 0 || (dy != 0 && by != dy) || opaque) break;
    dy = by;
  }
  // A cell that stays (or leaves) level with the run's top splits no run: the run starts below.
  while (run > 0 && run < shifts.size() && shifts[run - 1].from.top() <= shifts[run].from.top()) --run;
  if (run == 0) return {};
  const int top = std::max(0, std::min(shifts[run - 1].from.top(), shifts[run - 1].from.top() + dy));
  if (top >= viewHeight) return {};
  const QRect area(0, top, width, viewHeight - top);
  port->scroll(0, dy, area);
  for (size_t i = 0; i < run; ++i) quietCells_.insert(shifts[i].cell);
  // Any other child over the area (an end view, the scroll indicator, a tip) had its pixels
  // copied along and what lay under it copied over: both places are painted again.
  for (QObject* child : port->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || !widget->isVisible() || quietCells_.count(widget)) continue;
    if (std::find(leaving.begin(), leaving.end(), widget) != leaving.end()) continue;
    const QRect place = widget->geometry();
    if (!place.intersects(area) && !place.translated(0, dy).intersects(area)) continue;
    port->update(place & area);
    port->update(place.translated(0, dy) & area);
  }
  // What the copy filled, less the strip it uncovered.
  return dy > 0 ? QRect(0, top + dy, width, viewHeight - top - dy) : QRect(0, top, width, viewHeight - top + dy);
}

}  // namespace qkl
