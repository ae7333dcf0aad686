#ifndef QKL_UI_TABLEVIEWDATASOURCE_H_
#define QKL_UI_TABLEVIEWDATASOURCE_H_

#include <string>

#include "ui/Geometry.h"

namespace qkl {

class TableView;
class TableViewCell;

// What a TableView shows. The table asks only for indexes that the counts allow, and only for
// the rows on screen.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;

  // Default: 1.
  virtual int numberOfSections(TableView& table) { return 1; }
  virtual int numberOfRows(TableView& table, int section) = 0;
  // A cell for the row, as a rule table.dequeueReusableCell(identifier), filled for the row.
  // The table takes ownership of a new cell. nullptr leaves the row empty (and is logged).
  virtual TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) = 0;
  // The standard section header and footer titles. Default: none.
  virtual std::string titleForHeader(TableView& table, int section) { return {}; }
  virtual std::string titleForFooter(TableView& table, int section) { return {}; }
};

}  // namespace qkl

#endif  // QKL_UI_TABLEVIEWDATASOURCE_H_
