#ifndef QKL_COMMON_NOTICEMEDIALAYOUT_H_
#define QKL_COMMON_NOTICEMEDIALAYOUT_H_

#include <cstddef>
#include <vector>

// Where the notice and homework rows put their photos and attachment buttons, in the terms of
// their photo and attachment areas (points). The rows reserve the areas' heights in their row
// models; these frames fill them.
// Thread-safe (no state).

namespace qkl {

struct MediaFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const MediaFrame&) const = default;
};

// The frames of `count` photos (at most nine are drawn): one photo 140 x 100; four in two
// columns of 100; otherwise three columns of (width - 10) / 3, at most 100, each 100 high, rows
// 105 apart, 5 from the top.
std::vector<MediaFrame> noticePhotoFrames(size_t count, double areaWidth);

// The frames of attachment buttons whose names measure `nameWidths` on one line: 10 from the
// leading edge, rows 35 apart from 10, 30 high, the name's width (at most the area less 67)
// plus 47 for the icon and arrow.
std::vector<MediaFrame> noticeAttachmentFrames(const std::vector<double>& nameWidths, double areaWidth);

}  // namespace qkl

#endif  // QKL_COMMON_NOTICEMEDIALAYOUT_H_
