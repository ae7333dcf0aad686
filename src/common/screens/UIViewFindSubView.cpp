/*
 * Walks a widget tree by recursion over direct children, either stopping at the first class name
 * that matches or visiting each descendant.
 */
#include "common/screens/UIViewFindSubView.h"

#include <QWidget>

namespace qkl {

QWidget* subViewWithClassFrefix(QWidget* view, const std::string& text) {
  if (!view) return nullptr;
  for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (std::string(child->metaObject()->className()).find(text) != std::string::npos) return child;
    if (QWidget* found = subViewWithClassFrefix(child, text)) return found;
  }
  return nullptr;
}

void enumeratesubViewsUsingBlock(QWidget* view, const std::function<void(QWidget*)>& block) {
  if (!view || !block) return;
  for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The block must not delete the child, whose own children are listed right after it returns.
    block(child);
    enumeratesubViewsUsingBlock(child, block);
  }
}

}  // namespace qkl
