#ifndef QKL_APP_APPSESSIONUI_H_
#define QKL_APP_APPSESSIONUI_H_

#include <atomic>
#include <functional>
#include <string>

#include "transport/QKLSessionUI.h"

namespace qkl {

class Window;

// What the service session shows, in the program's window: the re-login alert over the screen in
// front, and the credit-reward tip (unless the splash screen is up). The application says when it
// is active (setActive); the transport reads that on its own threads.
// Main thread only, but isApplicationActive().
class AppSessionUI : public QKLSessionUI {
 public:
  // `showCreditTip`: shows a credit-reward tip; none: the tip is only logged (a build without the
  // credits' screens). REQUIRES: `window` outlives the session's use of this.
  AppSessionUI(Window& window, std::function<void(const std::string& tip)> showCreditTip = {});

  void setActive(bool active) { active_.store(active); }

  bool isApplicationActive() override { return active_.load(); }
  void showAlert(const std::string& title, const std::string& button, std::function<void()> onConfirm) override;
  bool isSplashScreenShowing() override;
  void showCreditTip(const std::string& tip) override;

 private:
  Window& window_;
  std::function<void(const std::string& tip)> showCreditTip_;
  std::atomic<bool> active_{false};
};

}  // namespace qkl

#endif  // QKL_APP_APPSESSIONUI_H_
