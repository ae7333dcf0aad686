#ifndef QKL_COMMON_SCREENS_UIVIEWFINDSUBVIEW_H_
#define QKL_COMMON_SCREENS_UIVIEWFINDSUBVIEW_H_

#include <functional>
#include <string>

class QWidget;

namespace qkl {

// The first descendant, depth first in order, whose class name contains `text` anywhere
// ("ContentView" finds a cell's content view); nullptr when none does.
QWidget* subViewWithClassFrefix(QWidget* view, const std::string& text);
// Calls `block` with every descendant widget in pre-order; nothing for an empty block.
void enumeratesubViewsUsingBlock(QWidget* view, const std::function<void(QWidget*)>& block);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_UIVIEWFINDSUBVIEW_H_
