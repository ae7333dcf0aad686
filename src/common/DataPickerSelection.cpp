#include "common/DataPickerSelection.h"

namespace qkl {

DataPickerSelection::DataPickerSelection(std::vector<std::vector<std::string>> dataSource)
    : dataSource_(std::move(dataSource)) {}

int DataPickerSelection::numberOfRows(int component) const {
  if (component < 0 || component >= numberOfComponents()) return 0;
  return static_cast<int>(dataSource_[static_cast<size_t>(component)].size());
}

std::string DataPickerSelection::title(int row, int component) const {
  if (row < 0 || row >= numberOfRows(component)) return {};
  return dataSource_[static_cast<size_t>(component)][static_cast<size_t>(row)];
}

void DataPickerSelection::setSelecedContent(std::optional<std::string> content) {
  selecedContent_ = std::move(content);
  if (!selecedContent_ || dataSource_.empty()) return;
  for (int i = 0; i < numberOfComponents(); ++i) {
    for (int j = 0; j < numberOfRows(i); ++j) {
      if (dataSource_[static_cast<size_t>(i)][static_cast<size_t>(j)] == *selecedContent_ && turnWheel_) {
        turnWheel_(i, j);
      }
    }
  }
}

void DataPickerSelection::setSelectedIndexPath(std::optional<Position> position) {
  selectedIndexPath_ = position;
  const Position p = position.value_or(Position{});
  if (p.section >= 0 && p.section < numberOfComponents() && p.row >= 0 && p.row < numberOfRows(p.section) &&
      turnWheel_) {
    turnWheel_(p.section, p.row);
  }
}

void DataPickerSelection::didSelect(int row, int component) {
  if (row < 0 || row >= numberOfRows(component)) return;
  setSelecedContent(title(row, component));
  setSelectedIndexPath(Position{component, row});
}

void DataPickerSelection::prepareDone() {
  const bool nothingChosen = (!selecedContent_ || selecedContent_->empty()) && !selectedIndexPath_;
  if (nothingChosen && !dataSource_.empty() && !dataSource_.front().empty()) {
    setSelectedIndexPath(Position{0, 0});
    setSelecedContent(dataSource_.front().front());
  }
}

}  // namespace qkl
