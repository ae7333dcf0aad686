#include "ui/TableLayout.h"

#include <algorithm>
#include <cmath>

namespace qkl {

void TableLayout::begin(double tableHeaderHeight, int sections) {
  // Cleared, not freed: a table loaded again fills the same memory.
  sections_.clear();
  sections_.reserve(static_cast<size_t>(std::max(0, sections)));
  expectedSections_ = static_cast<size_t>(std::max(0, sections));
  offsets_.clear();
  unusedOffsets_ = 0;
  tableHeaderHeight_ = std::max(0.0, tableHeaderHeight);
  cursor_ = tableHeaderHeight_;
}

void TableLayout::place(Section& section, double top) {
  // Every path that makes or moves a section sums its positions in this one order, so the same
  // heights give the same positions to the last bit however the layout was reached.
  section.top = top;
  section.bottom = section.footerTop() + section.footerHeight;
}

void TableLayout::setRowHeights(Section& section, const std::vector<double>& rowHeights) {
  const size_t needed = rowHeights.size() + 1;
  const bool stretched = section.firstOffset != Section::kNoOffsets;
  const size_t had = static_cast<size_t>(section.rows) + 1;
  section.rows = static_cast<int>(rowHeights.size());
  section.uniformRowHeight = 0;
  double y = 0;
  if (stretched && had == needed) {
    // Its own stretch, of that length: written over.
    double* offsets = offsets_.data() + section.firstOffset;
    for (size_t row = 0; row < rowHeights.size(); ++row) {
      offsets[row] = y;
      y += std::max(0.0, rowHeights[row]);
    }
    offsets[rowHeights.size()] = y;
    section.rowsHeight = y;
    return;
  }
  if (stretched) unusedOffsets_ += had;
  if (offsets_.size() + needed > offsets_.capacity()) reserveOffsets(needed);
  // A new stretch at the end, appended as it is summed (no filling first).
  section.firstOffset = offsets_.size();
  for (double height : rowHeights) {
    offsets_.push_back(y);
    y += std::max(0.0, height);
  }
  offsets_.push_back(y);
  section.rowsHeight = y;
}

void TableLayout::reserveOffsets(size_t needed) {
  // While the sections of a load come, the rows per section so far (of enough sections to go
  // by) give the room all of them will take: a long table grows its list a few times, not a
  // dozen, and copies little.
  size_t room = std::max(offsets_.capacity() * 2, offsets_.size() + needed);
  const size_t placed = sections_.size() + 1;
  if (placed >= 16 && expectedSections_ > placed) {
    const size_t perSection = (offsets_.size() + needed + placed - 1) / placed;
    room = std::max(room, offsets_.size() + needed + perSection * (expectedSections_ - placed) * 9 / 8);
  }
  offsets_.reserve(room);
}

void TableLayout::packOffsets() {
  if (unusedOffsets_ < 1024 || unusedOffsets_ * 2 < offsets_.size()) return;
  std::vector<double> packed;
  packed.reserve(offsets_.size() - unusedOffsets_);
  for (Section& section : sections_) {
    if (section.firstOffset == Section::kNoOffsets) continue;
    const auto from = offsets_.begin() + static_cast<std::ptrdiff_t>(section.firstOffset);
    section.firstOffset = packed.size();
    packed.insert(packed.end(), from, from + section.rows + 1);
  }
  offsets_ = std::move(packed);
  unusedOffsets_ = 0;
}

void TableLayout::addSection(double headerHeight, const std::vector<double>& rowHeights, double footerHeight) {
  Section section;
  section.headerHeight = std::max(0.0, headerHeight);
  setRowHeights(section, rowHeights);
  section.footerHeight = std::max(0.0, footerHeight);
  place(section, cursor_);
  cursor_ = section.bottom;
  sections_.push_back(std::move(section));
}

void TableLayout::addSection(double headerHeight, int rows, double rowHeight, double footerHeight) {
  rows = std::max(0, rows);
  rowHeight = std::max(0.0, rowHeight);
  if (rowHeight == 0) {
    addSection(headerHeight, std::vector<double>(static_cast<size_t>(rows), 0.0), footerHeight);
    return;
  }
  Section section;
  section.headerHeight = std::max(0.0, headerHeight);
  section.rows = rows;
  section.uniformRowHeight = rowHeight;
  section.rowsHeight = rows * rowHeight;
  section.footerHeight = std::max(0.0, footerHeight);
  place(section, cursor_);
  cursor_ = section.bottom;
  sections_.push_back(std::move(section));
}

void TableLayout::end(double tableFooterHeight) {
  tableFooterTop_ = cursor_;
  contentHeight_ = cursor_ + std::max(0.0, tableFooterHeight);
}

void TableLayout::setTableHeaderFooterHeights(double tableHeaderHeight, double tableFooterHeight) {
  tableHeaderHeight_ = std::max(0.0, tableHeaderHeight);
  cursor_ = tableHeaderHeight_;
  for (Section& section : sections_) {
    place(section, cursor_);
    cursor_ = section.bottom;
  }
  end(tableFooterHeight);
}

void TableLayout::replaceSections(std::vector<std::pair<int, NextSection>> changed, double tableHeaderHeight,
                                  double tableFooterHeight) {
  std::erase_if(changed, [this](const auto& each) { return each.first < 0 || each.first >= numberOfSections(); });
  std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  changed.erase(std::unique(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                changed.end());
  size_t from = changed.empty() ? sections_.size() : static_cast<size_t>(changed.front().first);
  // A table header of another height moves every section.
  if (std::max(0.0, tableHeaderHeight) != tableHeaderHeight_) from = 0;
  tableHeaderHeight_ = std::max(0.0, tableHeaderHeight);
  cursor_ = from == 0 || sections_.empty() ? tableHeaderHeight_ : sections_[from - 1].bottom;
  auto next = changed.begin();
  for (size_t s = from; s < sections_.size(); ++s) {
    Section& section = sections_[s];
    const bool measured = next != changed.end() && next->first == static_cast<int>(s);
    if (measured) {
      section.headerHeight = std::max(0.0, next->second.headerHeight);
      section.footerHeight = std::max(0.0, next->second.footerHeight);
      setRowHeights(section, next->second.rowHeights);
      ++next;
      if (next == changed.end()) packOffsets();
    } else if (next == changed.end() && section.top == cursor_) {
      // From here on every section starts where it did, so it ends where it did too.
      cursor_ = sections_.back().bottom;
      break;
    }
    place(section, cursor_);
    cursor_ = section.bottom;
  }
  end(tableFooterHeight);
}

void TableLayout::spliceSections(const std::set<int>& removed, const std::set<int>& inserted,
                                 std::vector<std::pair<int, NextSection>> measured, double tableHeaderHeight,
                                 double tableFooterHeight) {
  size_t from = sections_.size();
  // The sections that go, in one pass that moves each staying section once.
  size_t kept = 0;
  auto gone = removed.begin();
  for (size_t s = 0; s < sections_.size(); ++s) {
    while (gone != removed.end() && *gone < static_cast<int>(s)) ++gone;
    if (gone != removed.end() && *gone == static_cast<int>(s)) {
      from = std::min(from, kept);
      if (sections_[s].firstOffset != Section::kNoOffsets) unusedOffsets_ += static_cast<size_t>(sections_[s].rows) + 1;
      continue;
    }
    if (kept != s) sections_[kept] = std::move(sections_[s]);
    ++kept;
  }
  sections_.resize(kept);
  // The new ones, filled in from the end.
  size_t added = 0;
  for (int at : inserted) added += at >= 0 && at < static_cast<int>(kept + inserted.size());
  sections_.resize(kept + added);
  auto slot = inserted.rbegin();
  size_t source = kept;
  for (size_t s = sections_.size(); s-- > 0;) {
    while (slot != inserted.rend() && *slot > static_cast<int>(s)) ++slot;
    if (slot != inserted.rend() && *slot == static_cast<int>(s)) {
      sections_[s] = Section();
      from = std::min(from, s);
      continue;
    }
    if (source == 0) break;
    --source;
    if (source != s) sections_[s] = std::move(sections_[source]);
  }
  for (auto& [index, heights] : measured) {
    if (index < 0 || index >= numberOfSections()) continue;
    Section& section = sections_[static_cast<size_t>(index)];
    section.headerHeight = std::max(0.0, heights.headerHeight);
    section.footerHeight = std::max(0.0, heights.footerHeight);
    setRowHeights(section, heights.rowHeights);
    from = std::min(from, static_cast<size_t>(index));
  }
  packOffsets();
  // A table header of another height moves every section.
  if (std::max(0.0, tableHeaderHeight) != tableHeaderHeight_) from = 0;
  tableHeaderHeight_ = std::max(0.0, tableHeaderHeight);
  cursor_ = from == 0 || sections_.empty() ? tableHeaderHeight_ : sections_[std::min(from, sections_.size()) - 1].bottom;
  for (size_t s = from; s < sections_.size(); ++s) {
    place(sections_[s], cursor_);
    cursor_ = sections_[s].bottom;
  }
  end(tableFooterHeight);
}

int TableLayout::numberOfRows(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return sections_[static_cast<size_t>(section)].rows;
}

bool TableLayout::contains(const IndexPath& indexPath) const {
  return indexPath.row >= 0 && indexPath.row < numberOfRows(indexPath.section);
}

double TableLayout::rowHeight(const IndexPath& indexPath) const {
  const Section& s = section(indexPath.section);
  if (s.uniformRowHeight > 0) return s.uniformRowHeight;
  return rowTop(s, indexPath.row + 1) - rowTop(s, indexPath.row);
}

std::optional<std::pair<int, int>> TableLayout::sectionsIn(double top, double bottom) const {
  if (sections_.empty() || bottom <= top) return std::nullopt;
  // First section whose bottom lies below `top`.
  auto first = std::upper_bound(sections_.begin(), sections_.end(), top,
                                [](double y, const Section& s) { return y < s.bottom; });
  if (first == sections_.end()) return std::nullopt;
  // Last section whose top lies above `bottom`.
  auto last = std::lower_bound(sections_.begin(), sections_.end(), bottom,
                               [](const Section& s, double y) { return s.top < y; });
  if (last == sections_.begin()) return std::nullopt;
  --last;
  if (last < first) return std::nullopt;
  return std::make_pair(static_cast<int>(first - sections_.begin()), static_cast<int>(last - sections_.begin()));
}

namespace {

// In a section of rows of one height: with endsAfter, the number of rows whose end is at or
// before y (the index of the first row ending after y); without, the number of rows that start
// before y. Clamped to the section's rows.
int uniformRowsBefore(const TableLayout& layout, const TableLayout::Section& section, double y, bool endsAfter) {
  const double first = section.top + section.headerHeight;
  const double height = section.uniformRowHeight;
  // The estimate from a division, then corrected against the rows' own edges, as computed
  // everywhere else (rowTop), so that rounding cannot put y on the wrong side of an edge.
  const double estimate = std::floor((y - first) / height);
  int row = static_cast<int>(std::clamp(estimate, -1.0, static_cast<double>(section.rows)));
  auto counted = [&](int r) {  // whether row r is among those counted
    return endsAfter ? layout.rowTop(section, r + 1) <= y : layout.rowTop(section, r) < y;
  };
  row = std::max(row, 0);
  while (row > 0 && !counted(row - 1)) --row;
  while (row < section.rows && counted(row)) ++row;
  return row;
}

}  // namespace

std::optional<std::pair<IndexPath, IndexPath>> TableLayout::rowsIn(double top, double bottom) const {
  auto sections = sectionsIn(top, bottom);
  if (!sections) return std::nullopt;
  std::optional<IndexPath> first;
  std::optional<IndexPath> last;
  for (int s = sections->first; s <= sections->second; ++s) {
    const Section& section = sections_[static_cast<size_t>(s)];
    const int rows = section.rows;
    if (rows == 0) continue;
    // Rows intersect [top, bottom) when their end is after top and their start before bottom.
    int firstRow = 0;
    int lastRow = 0;
    if (section.uniformRowHeight > 0) {
      firstRow = uniformRowsBefore(*this, section, top, /*endsAfter=*/true);
      lastRow = uniformRowsBefore(*this, section, bottom, /*endsAfter=*/false) - 1;
    } else {
      // Against the rows' own tops, as rowTop() gives them.
      const double* offsets = offsets_.data() + section.firstOffset;
      const double* offsetsEnd = offsets + rows + 1;
      const double first = section.top + section.headerHeight;
      const auto below = [first](double y, double offset) { return y < first + offset; };
      const auto above = [first](double offset, double y) { return first + offset < y; };
      const double* begin = std::upper_bound(offsets + 1, offsetsEnd, top, below);
      firstRow = static_cast<int>(begin - offsets) - 1;
      const double* end = std::lower_bound(offsets, offsetsEnd - 1, bottom, above);
      lastRow = static_cast<int>(end - offsets) - 1;
    }
    if (firstRow >= rows || lastRow < 0 || lastRow < firstRow) continue;
    if (!first) first = IndexPath{s, firstRow};
    last = IndexPath{s, lastRow};
  }
  if (!first) return std::nullopt;
  return std::make_pair(*first, *last);
}

std::optional<IndexPath> TableLayout::rowAt(double y) const {
  auto rows = rowsIn(y, y + 0.001);
  if (!rows) return std::nullopt;
  return rows->first;
}

std::optional<IndexPath> TableLayout::next(const IndexPath& indexPath) const {
  IndexPath candidate{indexPath.section, indexPath.row + 1};
  while (candidate.section < numberOfSections()) {
    if (candidate.row < numberOfRows(candidate.section)) return candidate;
    candidate = IndexPath{candidate.section + 1, 0};
  }
  return std::nullopt;
}

}  // namespace qkl
