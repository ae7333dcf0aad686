/*
 * Computes frames for a notice's photos, in a grid, and for its attachments, in a single column.
 */
#include "common/NoticeMediaLayout.h"

#include <algorithm>

namespace qkl {

std::vector<MediaFrame> noticePhotoFrames(size_t count, double areaWidth) {
  const size_t n = std::min<size_t>(count, 9);
  if (n == 0) return {};
  if (n == 1) return {{0, 5, 140, 100}};
  // Four photos form a 2 x 2 square; other counts fill rows of three.
  const size_t columns = n == 4 ? 2 : 3;
  // An area 250 wide gives (250 - 10) / 3 = 80, so columns start at 0, 85 and 170.
  const double width = n == 4 ? 100 : std::min(100.0, (areaWidth - 10) / 3);
  std::vector<MediaFrame> frames;
  for (size_t i = 0; i < n; ++i) {
    frames.push_back({(width + 5) * static_cast<double>(i % columns), 105.0 * static_cast<double>(i / columns) + 5,
                      width, 100});
  }
  return frames;
}

std::vector<MediaFrame> noticeAttachmentFrames(const std::vector<double>& nameWidths, double areaWidth) {
  // Long names are capped: an area 200 wide leaves 133 for the name.
  const double most = std::max(0.0, areaWidth - 20 - 47);
  std::vector<MediaFrame> frames;
  for (size_t i = 0; i < nameWidths.size(); ++i) {
    frames.push_back({10, 35.0 * static_cast<double>(i) + 10, std::min(nameWidths[i], most) + 47, 30});
  }
  return frames;
}

}  // namespace qkl
