#ifndef QKL_COMMON_ADDIMAGEGRID_H_
#define QKL_COMMON_ADDIMAGEGRID_H_

#include <cstdint>

namespace qkl {

// The geometry of the grid of picked photos: four square tiles a row, an add tile while there
// is room, and a height that follows the rows. A value; thread-safe.
struct AddImageGrid {
  static constexpr int kColumns = 4;
  static constexpr double kLineSpacing = 4;
  static constexpr double kVerticalInsets = 20;  // 10 above and 10 below

  // The side of a tile on a screen `screenWidth` points wide: (width - 32) / 4, rounded up to a
  // whole point.
  static double tileSide(double screenWidth);
  // The photos plus the add tile while the photos do not fill `maxSize`.
  static int64_t tileCount(int64_t photos, int64_t maxSize);
  static int64_t rows(int64_t photos, int64_t maxSize);
  static double height(int64_t photos, int64_t maxSize, double tileSide);
  // How many of `offered` photos a grid holding `photos` takes: the first ones up to `maxSize`.
  static int64_t room(int64_t photos, int64_t offered, int64_t maxSize);
};

}  // namespace qkl

#endif  // QKL_COMMON_ADDIMAGEGRID_H_
