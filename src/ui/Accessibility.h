#ifndef QKL_UI_ACCESSIBILITY_H_
#define QKL_UI_ACCESSIBILITY_H_

#include <QAccessible>

class QWidget;

namespace qkl {

// The accessibility interfaces of the client's own widgets, which draw themselves and so have
// nothing Qt could read: labels (and their links), table rows, tab bars with their items, and
// the views a screen marks with a role (alerts, overlays, tips). Installs Qt's factory for them;
// later calls do nothing. The program and the screen tour install it before the first window.
// Main thread only.
void installAccessibility();

// Gives `view` a role for accessibility; its name is its accessibleName(), or else the texts of
// the labels inside it. For views that are plain widgets in code (an alert's box, an overlay).
void setAccessibleRole(QWidget* view, QAccessible::Role role);

// Tells assistive technology that `view` shows a new text at once (an overlay, a tip): a screen
// reader reads it out without the person moving there.
void announceAccessibly(QWidget* view);

// The text every label inside `view` shows (hidden ones left out, those a cell draws itself
// kept), in the order they were made, then the texts a row paints itself, joined by spaces: the
// name of a row or box.
QString accessibleTextOf(const QWidget* view);

}  // namespace qkl

#endif  // QKL_UI_ACCESSIBILITY_H_
