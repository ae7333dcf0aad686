#ifndef QKL_COMMON_SCREENS_UITABLEVIEWSEPARATOR_H_
#define QKL_COMMON_SCREENS_UITABLEVIEWSEPARATOR_H_

#include "ui/Geometry.h"

namespace qkl {

class TableView;
class TableViewCell;

// Gives a plain cell a background of its own colour (else white at alpha 0.8) with #dddddd
// hairlines one physical pixel high, as plainCellLines() places them; the table's own
// separator of the cell is switched off. Call on every fill of the cell.
// Main thread only.
void addLineforPlainCell(TableView& table, TableViewCell& cell, const IndexPath& indexPath, double leftSpace,
                         bool hasSectionLine = true);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_UITABLEVIEWSEPARATOR_H_
