#include "ui/TableLayout.h"

#include <algorithm>

namespace qkl {

void TableLayout::begin(double tableHeaderHeight) {
  sections_.clear();
  rowHeights_.clear();
  cursor_ = std::max(0.0, tableHeaderHeight);
}

void TableLayout::addSection(double headerHeight, const std::vector<double>& rowHeights, double footerHeight) {
  Section section;
  section.top = cursor_;
  section.headerHeight = std::max(0.0, headerHeight);
  double y = cursor_ + section.headerHeight;
  section.rowTops.reserve(rowHeights.size() + 1);
  for (double height : rowHeights) {
    section.rowTops.push_back(y);
    rowHeights_.push_back(std::max(0.0, height));
    y += rowHeights_.back();
  }
  section.rowTops.push_back(y);
  section.footerHeight = std::max(0.0, footerHeight);
  section.bottom = y + section.footerHeight;
  cursor_ = section.bottom;
  sections_.push_back(std::move(section));
}

void TableLayout::end(double tableFooterHeight) {
  tableFooterTop_ = cursor_;
  contentHeight_ = cursor_ + std::max(0.0, tableFooterHeight);
}

void TableLayout::setTableHeaderFooterHeights(double tableHeaderHeight, double tableFooterHeight) {
  // The sums in the order addSection() made them, so each position is the same to the last bit.
  cursor_ = std::max(0.0, tableHeaderHeight);
  size_t next = 0;
  for (Section& section : sections_) {
    section.top = cursor_;
    double y = cursor_ + section.headerHeight;
    for (size_t row = 0; row + 1 < section.rowTops.size(); ++row) {
      section.rowTops[row] = y;
      y += rowHeights_[next++];
    }
    section.rowTops.back() = y;
    section.bottom = y + section.footerHeight;
    cursor_ = section.bottom;
  }
  end(tableFooterHeight);
}

int TableLayout::numberOfRows(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return static_cast<int>(sections_[static_cast<size_t>(section)].rowTops.size()) - 1;
}

bool TableLayout::contains(const IndexPath& indexPath) const {
  return indexPath.row >= 0 && indexPath.row < numberOfRows(indexPath.section);
}

double TableLayout::rowTop(const IndexPath& indexPath) const {
  return section(indexPath.section).rowTops[static_cast<size_t>(indexPath.row)];
}

double TableLayout::rowHeight(const IndexPath& indexPath) const {
  const auto& tops = section(indexPath.section).rowTops;
  return tops[static_cast<size_t>(indexPath.row) + 1] - tops[static_cast<size_t>(indexPath.row)];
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

std::optional<std::pair<IndexPath, IndexPath>> TableLayout::rowsIn(double top, double bottom) const {
  auto sections = sectionsIn(top, bottom);
  if (!sections) return std::nullopt;
  std::optional<IndexPath> first;
  std::optional<IndexPath> last;
  for (int s = sections->first; s <= sections->second; ++s) {
    const auto& tops = sections_[static_cast<size_t>(s)].rowTops;
    const int rows = static_cast<int>(tops.size()) - 1;
    if (rows == 0) continue;
    // Rows intersect [top, bottom) when their end is after top and their start before bottom.
    const auto begin = std::upper_bound(tops.begin() + 1, tops.end(), top);
    const int firstRow = static_cast<int>(begin - tops.begin()) - 1;
    const auto end = std::lower_bound(tops.begin(), tops.end() - 1, bottom);
    const int lastRow = static_cast<int>(end - tops.begin()) - 1;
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
