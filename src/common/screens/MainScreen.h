#ifndef QKL_COMMON_SCREENS_MAINSCREEN_H_
#define QKL_COMMON_SCREENS_MAINSCREEN_H_

#include <QSizeF>
#include <optional>
#include <utility>

namespace qkl {

// The phone's main screen as the common views see it: the key window's size in points (the
// phone-shaped 375 x 667 before a window exists). The window stands for a 2x phone, so its
// display mode is twice its size in pixels whatever the desktop's density: the views look the
// same in the 1x and 2x tours.
// Main thread only.
struct MainScreen {
  static QSizeF size();
  static std::pair<int, int> displayMode();
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_MAINSCREEN_H_
