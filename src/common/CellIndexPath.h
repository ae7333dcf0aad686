#ifndef QKL_COMMON_CELLINDEXPATH_H_
#define QKL_COMMON_CELLINDEXPATH_H_

namespace qkl {

// A row of a sectioned table as the layout descriptions name it (the screen layer's own index
// path carries the same two numbers).
struct CellIndexPath {
  int section = 0;
  int row = 0;

  auto operator<=>(const CellIndexPath&) const = default;
};

}  // namespace qkl

#endif  // QKL_COMMON_CELLINDEXPATH_H_
