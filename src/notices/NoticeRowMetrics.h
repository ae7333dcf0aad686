#ifndef QKL_NOTICES_NOTICEROWMETRICS_H_
#define QKL_NOTICES_NOTICEROWMETRICS_H_

#include <memory>

#include "platform/TextMeasurer.h"

namespace qkl {

// What the row heights of the notice and homework lists are measured with: the measurer the
// rows draw their texts with, and the screen's width in points. Without a measurer every text
// measures 0.
struct NoticeRowMetrics {
  std::shared_ptr<const TextMeasurer> measurer;
  double screenWidth = 375;
};

}  // namespace qkl

#endif  // QKL_NOTICES_NOTICEROWMETRICS_H_
