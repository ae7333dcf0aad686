#ifndef QKL_COMMON_SCREENS_UINAVIGATIONBARBACKGROUNDCOLOR_H_
#define QKL_COMMON_SCREENS_UINAVIGATIONBARBACKGROUNDCOLOR_H_

#include <QColor>

class QWidget;

namespace qkl {

class NavigationBar;

// A coloured overlay behind the navigation bar's content (screens with a coloured or fading
// bar): made on first use as the bar's lowest child, ignoring touches; later calls recolour it.
// Main thread only.
void qkl_setBackgroundColor(NavigationBar* bar, const QColor& color);
// Removes the overlay.
void qkl_reset(NavigationBar* bar);
// The overlay, or nullptr.
QWidget* overlay(NavigationBar* bar);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_UINAVIGATIONBARBACKGROUNDCOLOR_H_
