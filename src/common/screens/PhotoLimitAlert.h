#ifndef QKL_COMMON_SCREENS_PHOTOLIMITALERT_H_
#define QKL_COMMON_SCREENS_PHOTOLIMITALERT_H_

#include <cstdint>

namespace qkl {

class ViewController;

// Tells a person that a list takes at most `maxCount` photos: an alert without title,
// "最多可选N张图片" and one button "确定", over `presenter` (nothing without one).
// Main thread only.
void showPhotoLimitAlert(ViewController* presenter, int64_t maxCount);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PHOTOLIMITALERT_H_
