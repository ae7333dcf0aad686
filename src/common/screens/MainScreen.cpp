/*
 * Reads the key window afresh on each call; a window of 375 x 667 points gives a mode of 750 x
 * 1334.
 */
#include "common/screens/MainScreen.h"

#include <cmath>

#include "ui/Window.h"

namespace qkl {

QSizeF MainScreen::size() {
  if (Window* window = Window::keyWindow()) return window->size();
  return Window::kDefaultSize;
}

std::pair<int, int> MainScreen::displayMode() {
  const QSizeF points = size();
  return {static_cast<int>(std::lround(points.width() * 2)), static_cast<int>(std::lround(points.height() * 2))};
}

}  // namespace qkl
