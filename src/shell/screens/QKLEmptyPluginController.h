#ifndef QKL_SHELL_SCREENS_QKLEMPTYPLUGINCONTROLLER_H_
#define QKL_SHELL_SCREENS_QKLEMPTYPLUGINCONTROLLER_H_

#include <functional>
#include <string>

#include "ui/ViewController.h"

namespace qkl {

// The page a link opens when this build has no screen for its route: it asks the user to update
// the client, and its button opens the client's store page.
// Main thread only.
class QKLEmptyPluginController : public ViewController {
 public:
  static constexpr const char* kTip = "您的版本过低，需更新后才能使用此功能";
  static constexpr const char* kActionTitle = "立即更新";

  // `openStore` runs when the user taps the update button (the app opens the store page).
  explicit QKLEmptyPluginController(std::function<void()> openStore = {});

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  // The update button's action.
  void updateTapped();

 private:
  std::function<void()> openStore_;
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_QKLEMPTYPLUGINCONTROLLER_H_
