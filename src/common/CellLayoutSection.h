#ifndef QKL_COMMON_CELLLAYOUTSECTION_H_
#define QKL_COMMON_CELLLAYOUTSECTION_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/CellLayoutManager.h"

namespace qkl {

// One section of a declarative table: its standard header title, header and footer heights and
// its rows in display order.
// Main thread only.
class CellLayoutSection {
 public:
  CellLayoutSection() = default;

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  // Points; 0 by default.
  double headerHeight() const { return headerHeight_; }
  void setHeaderHeight(double height) { headerHeight_ = height; }
  double footerHeight() const { return footerHeight_; }
  void setFooterHeight(double height) { footerHeight_ = height; }

  const std::vector<std::shared_ptr<CellLayoutManager>>& layoutManagers() const { return layoutManagers_; }
  void addLayoutManager(std::shared_ptr<CellLayoutManager> row);
  int numberRows() const { return static_cast<int>(layoutManagers_.size()); }
  // REQUIRES: 0 <= row < numberRows().
  const std::shared_ptr<CellLayoutManager>& layoutManagerForRow(int row) const;

  // A new section with the same title and heights and a new row list holding the same rows:
  // appending to either list leaves the other alone.
  std::shared_ptr<CellLayoutSection> copy() const;

 private:
  std::optional<std::string> title_;
  double headerHeight_ = 0;
  double footerHeight_ = 0;
  std::vector<std::shared_ptr<CellLayoutManager>> layoutManagers_;
};

}  // namespace qkl

#endif  // QKL_COMMON_CELLLAYOUTSECTION_H_
