/*
 * Shows the session's alerts and credit tips in the program's window, looking up the screen in
 * front or the root screen afresh on each call.
 */
#include "app/AppSessionUI.h"

#include <utility>

#include "foundation/Log.h"
#include "shell/screens/SplashScreenViewController.h"
#include "ui/AlertController.h"
#include "ui/Window.h"

namespace qkl {

AppSessionUI::AppSessionUI(Window& window, std::function<void(const std::string& tip)> showCreditTip)
    : window_(window), showCreditTip_(std::move(showCreditTip)) {}

void AppSessionUI::showAlert(const std::string& title, const std::string& button, std::function<void()> onConfirm) {
  ViewController* top = window_.topViewController();
  if (!top) {
    // No screen to ask on: the answer is the only one there is.
    QKL_LOG_WARNING("alert \"{}\" with no screen to show it: confirmed", title);
    // Runs before showAlert() returns, unlike the button's action, so the caller must be ready for
    // the answer at once.
    if (onConfirm) onConfirm();
    return;
  }
  auto alert = AlertController::alertController(title, "", AlertControllerStyle::kAlert);
  alert->addAction({button, AlertActionStyle::kDefault, std::move(onConfirm)});
  top->presentViewController(alert, true);
}

bool AppSessionUI::isSplashScreenShowing() {
  // Looks at the window's root alone; with no root the cast gives null and the answer is false.
  return dynamic_cast<SplashScreenViewController*>(window_.rootViewController().get()) != nullptr;
}

void AppSessionUI::showCreditTip(const std::string& tip) {
  if (showCreditTip_) {
    showCreditTip_(tip);
    return;
  }
  QKL_LOG_INFO("credit reward: {}", tip);
}

}  // namespace qkl
