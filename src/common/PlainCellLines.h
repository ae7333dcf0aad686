#ifndef QKL_COMMON_PLAINCELLLINES_H_
#define QKL_COMMON_PLAINCELLLINES_H_

namespace qkl {

// The hairlines drawn into a plain cell's background (contact-group and call-list rows).
enum class CellLine { kNone, kFullWidth, kFromLeftSpace };

struct PlainCellLines {
  CellLine top = CellLine::kNone;
  CellLine bottom = CellLine::kNone;
  bool operator==(const PlainCellLines&) const = default;
};

// For row `row` of a section of `rowCount` rows: with section lines the section is closed at the
// top and the bottom by full-width lines; rows are parted by lines from the left space. An only
// row without section lines has none.
PlainCellLines plainCellLines(int row, int rowCount, bool hasSectionLine);

}  // namespace qkl

#endif  // QKL_COMMON_PLAINCELLLINES_H_
