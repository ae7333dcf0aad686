/*
 * Looks the widget up on each call, since the key window or its root screen can change.
 */
#include "common/screens/OverlayHost.h"

#include <memory>

#include "ui/ViewController.h"
#include "ui/Window.h"

namespace qkl {

QWidget* rootView() {
  Window* window = Window::keyWindow();
  if (!window) return nullptr;
  std::shared_ptr<ViewController> root = window->rootViewController();
  return root ? root->view() : window;
}

}  // namespace qkl
