/*
 * Puts up a titled screen of one flat grey view; a child widget paints its palette's Window colour
 * only with auto-fill on.
 */
#include "shell/screens/TabPlaceholderController.h"

#include <QWidget>

namespace qkl {

TabPlaceholderController::TabPlaceholderController(std::string title) { setTitle(std::move(title)); }

void TabPlaceholderController::loadView() {
  auto* view = new QWidget;
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, QColor(0xf2, 0xf2, 0xf2));
  view->setPalette(palette);
  setView(view);
}

}  // namespace qkl
