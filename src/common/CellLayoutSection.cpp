#include "common/CellLayoutSection.h"

namespace qkl {

void CellLayoutSection::addLayoutManager(std::shared_ptr<CellLayoutManager> row) {
  if (row) layoutManagers_.push_back(std::move(row));
}

const std::shared_ptr<CellLayoutManager>& CellLayoutSection::layoutManagerForRow(int row) const {
  return layoutManagers_.at(static_cast<size_t>(row));
}

std::shared_ptr<CellLayoutSection> CellLayoutSection::copy() const { return std::make_shared<CellLayoutSection>(*this); }

}  // namespace qkl
