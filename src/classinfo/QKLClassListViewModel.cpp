/*
 * Builds the table afresh from classList_, giving each row's closure its own copies of the name
 * and the fill function, so that filling a row never reaches back into this model.
 */
#include "classinfo/QKLClassListViewModel.h"

#include <memory>

void QKLClassListViewModel::buildLayoutStorage() {
  auto storage = std::make_shared<qkl::CellLayoutStorage>();
  storage->setTableHeader(qkl::CellLayoutTableHeader{});
  storage->newSectionWithTitle(std::nullopt, 15, 0.1);
  for (const std::string& name : classList_) {
    storage->newLayoutManagerWithIdentifier(kCellIdentifier);
    storage->layoutManager()->setConfigCell([fill = fillCell_, name](qkl::TableViewCell* cell, qkl::ViewController*) {
      if (fill) fill(cell, name, std::string());
    });
  }
  setStorage(std::move(storage));
}
