#ifndef QKL_UI_TABLEVIEWDELEGATE_H_
#define QKL_UI_TABLEVIEWDELEGATE_H_

#include <span>

#include "ui/Geometry.h"

namespace qkl {

class TableView;
class TableViewCell;
class TableViewHeaderFooterView;

// Heights, section views and taps of a TableView. Every operation has a default, so a delegate
// overrides only what it needs.
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;

  // Negative values mean "the table's default" (rowHeight(), sectionHeaderHeight(), ...).
  virtual double heightForRow(TableView& table, const IndexPath& indexPath) { return -1; }
  // The heights of all rows of `section` at once, into `heights` (one per row, each the table's
  // row height when called), as heightForRow() gives them: a delegate that holds a section's
  // heights ready answers a table of many sections without a call per row. Default: heightForRow()
  // for each row, a negative value keeping the table's row height.
  virtual void heightsForRows(TableView& table, int section, std::span<double> heights) {
    for (size_t row = 0; row < heights.size(); ++row) {
      const double height = heightForRow(table, IndexPath{section, static_cast<int>(row)});
      if (height >= 0) heights[row] = height;
    }
  }
  virtual double heightForHeader(TableView& table, int section) { return -1; }
  virtual double heightForFooter(TableView& table, int section) { return -1; }
  // A view for the section header or footer, as a rule dequeued; the table takes ownership.
  // Default: nullptr, the standard view with the data source's title.
  virtual TableViewHeaderFooterView* viewForHeader(TableView& table, int section) { return nullptr; }
  virtual TableViewHeaderFooterView* viewForFooter(TableView& table, int section) { return nullptr; }

  virtual void willDisplayCell(TableView& table, TableViewCell& cell, const IndexPath& indexPath) {}
  // After a tap selected the row (the row stays selected until deselectRow()).
  virtual void didSelectRow(TableView& table, const IndexPath& indexPath) {}
  virtual void didDeselectRow(TableView& table, const IndexPath& indexPath) {}
  // After each change of the content offset.
  virtual void didScroll(TableView& table) {}
};

}  // namespace qkl

#endif  // QKL_UI_TABLEVIEWDELEGATE_H_
