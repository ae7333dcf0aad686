#include "common/AddImageGrid.h"

#include <algorithm>
#include <cmath>

namespace qkl {

double AddImageGrid::tileSide(double screenWidth) {
  return std::ceil(static_cast<float>((screenWidth - 12 - 20) * 0.25));
}

int64_t AddImageGrid::tileCount(int64_t photos, int64_t maxSize) {
  return photos < maxSize ? photos + 1 : photos;
}

int64_t AddImageGrid::rows(int64_t photos, int64_t maxSize) {
  return (tileCount(photos, maxSize) + kColumns - 1) / kColumns;
}

double AddImageGrid::height(int64_t photos, int64_t maxSize, double tileSide) {
  const int64_t r = rows(photos, maxSize);
  return static_cast<double>(r) * tileSide + kLineSpacing * static_cast<double>(std::max<int64_t>(r - 1, 0)) +
         kVerticalInsets;
}

int64_t AddImageGrid::room(int64_t photos, int64_t offered, int64_t maxSize) {
  return std::clamp<int64_t>(maxSize - photos, 0, std::max<int64_t>(offered, 0));
}

}  // namespace qkl
