#ifndef QKL_COMMON_SCREENS_OVERLAYHOST_H_
#define QKL_COMMON_SCREENS_OVERLAYHOST_H_

class QWidget;

namespace qkl {

// The view that window-wide overlays (progress, status, success details) cover: the key window's
// root screen's view, so that they sit above every pushed or presented screen, or the window
// itself while it has no root screen yet. nullptr without a key window (tests, start-up).
// Main thread only.
QWidget* rootView();

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_OVERLAYHOST_H_
