#ifndef QKL_SHELL_SCREENS_SPLASHSCREENVIEWCONTROLLER_H_
#define QKL_SHELL_SCREENS_SPLASHSCREENVIEWCONTROLLER_H_

#include <functional>
#include <memory>

#include "protocol/zx/ZxTypes.h"
#include "ui/ViewController.h"

class QTimer;

namespace qkl {

class Button;
class ImageView;
class SplashScreenManager;

// The splash screen: the current splash's picture with a countdown of its seconds and, when the
// splash allows it, a skip button ("5s跳过"). A tap on a picture that has a link leaves the splash
// with the manager for the first tab to open. At the end (countdown, skip or tap) it runs
// `dismiss`, which puts the main interface in its place; the splash then fades out over it.
// Main thread only.
class SplashScreenViewController : public ViewController {
 public:
  // REQUIRES: `manager` outlives the screen.
  SplashScreenViewController(SplashScreenManager& manager, std::function<void()> dismiss);
  ~SplashScreenViewController() override;

  // The fade over the new interface: its length, and the object name of the cover that fades.
  static constexpr int kFadeMilliseconds = 150;
  static constexpr const char* kFadeName = "SplashScreenFade";

  // True once any splash screen has loaded in this process.
  static bool hasShown();

  const std::shared_ptr<ZXSplashInfo>& splashInfo() const { return splashInfo_; }
  Button* skipButton() const { return skipButton_; }
  int secondsCountDown() const { return secondsCountDown_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void skip();
  void jump();
  // One tick of the countdown.
  void countDown();

 private:
  void dismiss();

  SplashScreenManager& manager_;
  std::function<void()> dismiss_;
  std::shared_ptr<ZXSplashInfo> splashInfo_;
  int secondsCountDown_ = 0;
  bool dismissed_ = false;
  ImageView* splashImageView_ = nullptr;
  Button* skipButton_ = nullptr;
  QTimer* countdownTimer_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_SPLASHSCREENVIEWCONTROLLER_H_
