/*
 * Supplies a callback that looks up the key window's top controller when an alert is due, not when
 * the callback is made.
 */
#include "common/screens/SystemLimitsAlert.h"

#include "foundation/Log.h"
#include "ui/AlertController.h"
#include "ui/Window.h"

namespace qkl {

QNSystemLimitsHelper::AlertPresenter systemLimitsAlertPresenter() {
  return [](const std::string& title, const std::string& button, std::function<void()> onTap) {
    Window* window = Window::keyWindow();
    ViewController* top = window ? window->topViewController() : nullptr;
    // Covers a missing window and a window without a controller; `onTap` is dropped, so callers
    // can't count on it running.
    if (!top) {
      QKL_LOG_INFO("permission alert with no window to show it in: {}", title);
      return;
    }
    auto alert = AlertController::alertController(title, "", AlertControllerStyle::kAlert);
    alert->addAction({button, AlertActionStyle::kCancel, std::move(onTap)});
    top->presentViewController(alert, true);
  };
}

}  // namespace qkl
