#ifndef QKL_COMMON_CELLLAYOUTMANAGER_H_
#define QKL_COMMON_CELLLAYOUTMANAGER_H_

#include <functional>
#include <memory>
#include <string>

#include "common/CellIndexPath.h"

namespace qkl {

class TableViewCell;
class ViewController;

// One row of a declarative table: the reuse identifier of its cell, how to fill the cell, and
// what a tap does. The blocks are written by a view model and capture it weakly; the table's
// controller passes itself in so that rows can push screens and present sheets.
// Main thread only.
class CellLayoutManager {
 public:
  using ConfigCell = std::function<void(TableViewCell* cell, ViewController* controller)>;
  using DidSelect = std::function<void(ViewController* controller, const CellIndexPath& indexPath)>;

  CellLayoutManager() = default;
  explicit CellLayoutManager(std::string identifier) : identifier_(std::move(identifier)) {}

  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  // Runs for every row shown and for every height computed. A row without one shows its cell as
  // it was dequeued.
  const ConfigCell& configCell() const { return configCell_; }
  void setConfigCell(ConfigCell block) { configCell_ = std::move(block); }

  // May be empty. A row with a tap action also shows the disclosure arrow and the selection
  // highlight; one without shows neither.
  const DidSelect& didSelect() const { return didSelect_; }
  void setDidSelect(DidSelect block) { didSelect_ = std::move(block); }

  // A new row with the same identifier and the same two blocks.
  std::shared_ptr<CellLayoutManager> copy() const { return std::make_shared<CellLayoutManager>(*this); }

 private:
  std::string identifier_;
  ConfigCell configCell_;
  DidSelect didSelect_;
};

}  // namespace qkl

#endif  // QKL_COMMON_CELLLAYOUTMANAGER_H_
