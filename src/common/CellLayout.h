#ifndef QKL_COMMON_CELLLAYOUT_H_
#define QKL_COMMON_CELLLAYOUT_H_

#include <cstdint>
#include <string>

class QWidget;

namespace qkl {

class TableView;
class TableViewCell;
class ViewController;

// A row-layout manager: turns one item (a feed, a chat message, a reviewed paper) into one or
// more table rows, typically one table section per item. A screen calls layoutWithContainer()
// before it asks rowCount() or heightForRow(); managers lay out once and return at once from
// later calls. Managers keep their rows as a list of LayoutContainer.
// Main thread only.
class CellLayout {
 public:
  virtual ~CellLayout() = default;

  virtual int64_t rowCount() const = 0;
  virtual std::string identifierForRow(int64_t row) const = 0;
  virtual void configCell(TableViewCell* cell, int64_t row, TableView* tableView) = 0;
  // Points.
  virtual double heightForRow(int64_t row) const = 0;
  // Computes the rows, their identifiers and heights for `container` (the table or the screen's
  // view).
  virtual void layoutWithContainer(QWidget* container) = 0;
  // The screen from which rows open others; held weakly by implementations.
  virtual ViewController* parentController() const = 0;
  virtual void setParentController(ViewController* controller) = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_CELLLAYOUT_H_
