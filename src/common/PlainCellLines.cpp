/*
 * Picks a row's top and bottom hairlines from its place in the section; rows before the last draw
 * the parting line at their bottom.
 */
#include "common/PlainCellLines.h"

namespace qkl {

PlainCellLines plainCellLines(int row, int rowCount, bool hasSectionLine) {
  const bool first = row == 0;
  const bool last = row == rowCount - 1;
  if (first && last) return hasSectionLine ? PlainCellLines{CellLine::kFullWidth, CellLine::kFullWidth} : PlainCellLines{};
  if (first) {
    return PlainCellLines{hasSectionLine ? CellLine::kFullWidth : CellLine::kNone, CellLine::kFromLeftSpace};
  }
  // The top stays empty because the row above already drew the line between them.
  if (last) return PlainCellLines{CellLine::kNone, hasSectionLine ? CellLine::kFullWidth : CellLine::kNone};
  return PlainCellLines{CellLine::kNone, CellLine::kFromLeftSpace};
}

}  // namespace qkl
