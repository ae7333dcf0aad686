#ifndef QKL_UI_TABLELAYOUT_H_
#define QKL_UI_TABLELAYOUT_H_

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "ui/Geometry.h"

namespace qkl {

// The vertical geometry of a sectioned table: table header, then per section a header, its rows
// and a footer, then the table footer. Built in one pass; lookups by offset are binary searches,
// so a table of any length answers "which rows are between y0 and y1" in logarithmic time. A
// section's rows are kept relative to the section, so a change re-adds the heights of the sections
// it names and moves the others by their tops alone. The row offsets of all sections share one
// list: a section measured anew with other rows takes a new stretch at its end, and the list is
// packed again once the stretches left behind outweigh the ones in use.
class TableLayout {
 public:
  struct Section {
    double top = 0;        // of the header
    double headerHeight = 0;
    int rows = 0;
    // Rows all of one height above zero keep no offsets: each is uniformRowHeight tall, the first
    // at top + headerHeight. Otherwise uniformRowHeight is 0 and the layout's offsets from
    // firstOffset on give where each row starts below the first row's top (one more entry than
    // rows: the end of the last row): a section that moves keeps its offsets as they are.
    static constexpr size_t kNoOffsets = static_cast<size_t>(-1);
    double uniformRowHeight = 0;
    size_t firstOffset = kNoOffsets;
    // rowTop(rows) - top - headerHeight, as rowTop() sums it: placing a section reads no offsets.
    double rowsHeight = 0;
    double footerHeight = 0;
    double bottom = 0;     // after the footer
    double footerTop() const { return top + headerHeight + rowsHeight; }
  };

  // `sections`: how many sections are coming, when known.
  void begin(double tableHeaderHeight, int sections = 0);
  void addSection(double headerHeight, const std::vector<double>& rowHeights, double footerHeight);
  // A section of `rows` rows all `rowHeight` tall.
  void addSection(double headerHeight, int rows, double rowHeight, double footerHeight);
  void end(double tableFooterHeight);
  // The same sections and rows under a table header and over a table footer of other heights:
  // every position as begin() ... end() with those heights would give it.
  void setTableHeaderFooterHeights(double tableHeaderHeight, double tableFooterHeight);

  // The heights of a section measured anew.
  struct NextSection {
    double headerHeight = 0;
    std::vector<double> rowHeights;
    double footerHeight = 0;
  };
  // The same sections, those of `changed` (index, new heights) measured anew: every position as
  // begin() ... end() of all the sections' heights would give it, reached by placing the sections
  // from the first changed one on, and only until the sections again start where they did.
  void replaceSections(std::vector<std::pair<int, NextSection>> changed, double tableHeaderHeight,
                       double tableFooterHeight);

  // The sections after sections came and went: those at `removed` (old indexes) taken out, new
  // ones put in at `inserted` (new indexes), and the sections of `measured` (new index, heights)
  // given those heights; every inserted section must be among them. Every position as begin()
  // ... end() would give it; the sections that stay are moved within the list, not copied.
  void spliceSections(const std::set<int>& removed, const std::set<int>& inserted,
                      std::vector<std::pair<int, NextSection>> measured, double tableHeaderHeight,
                      double tableFooterHeight);
  int numberOfSections() const { return static_cast<int>(sections_.size()); }
  int numberOfRows(int section) const;
  const Section& section(int index) const { return sections_[static_cast<size_t>(index)]; }
  // Where a row starts; row `rows` of a section is where its last row ends.
  double rowTop(const IndexPath& indexPath) const { return rowTop(section(indexPath.section), indexPath.row); }
  double rowTop(const Section& section, int row) const {
    const double first = section.top + section.headerHeight;
    return section.uniformRowHeight > 0 ? first + row * section.uniformRowHeight
                                        : first + offsets_[section.firstOffset + static_cast<size_t>(row)];
  }
  double rowHeight(const IndexPath& indexPath) const;
  bool contains(const IndexPath& indexPath) const;
  double tableFooterTop() const { return tableFooterTop_; }
  double contentHeight() const { return contentHeight_; }

  // The first and the last row that intersect [top, bottom), or nothing when none does.
  std::optional<std::pair<IndexPath, IndexPath>> rowsIn(double top, double bottom) const;
  // The sections that intersect [top, bottom) (first, last), or nothing.
  std::optional<std::pair<int, int>> sectionsIn(double top, double bottom) const;
  std::optional<IndexPath> rowAt(double y) const;
  // The row after `indexPath` in table order, or nothing after the last.
  std::optional<IndexPath> next(const IndexPath& indexPath) const;

 private:
  // Places `section` at `top`: its rows follow from there.
  static void place(Section& section, double top);
  // Gives `section` the rows of `rowHeights`, in its own stretch of the offsets when it has one
  // of that length, else in a new one at their end.
  void setRowHeights(Section& section, const std::vector<double>& rowHeights);
  // Takes the stretches that no section uses out of the offsets when they outweigh the others.
  void packOffsets();
  // Makes room in the offsets for `needed` more, and for the sections still to come.
  void reserveOffsets(size_t needed);

  std::vector<Section> sections_;
  std::vector<double> offsets_;
  size_t unusedOffsets_ = 0;  // in stretches no section holds any more
  size_t expectedSections_ = 0;  // the sections begin() was told of
  double tableHeaderHeight_ = 0;
  double cursor_ = 0;
  double tableFooterTop_ = 0;
  double contentHeight_ = 0;
};

}  // namespace qkl

#endif  // QKL_UI_TABLELAYOUT_H_
