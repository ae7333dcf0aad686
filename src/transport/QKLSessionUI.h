#ifndef QKL_TRANSPORT_QKLSESSIONUI_H_
#define QKL_TRANSPORT_QKLSESSIONUI_H_

#include <functional>
#include <string>

// What the service session shows on screen: the re-login alert and the credit-reward toast.
// The UI layer implements it; tests record the calls.
// Every member but isApplicationActive() is called on the main thread.
class QKLSessionUI {
 public:
  virtual ~QKLSessionUI() = default;

  // Any thread: true while the application is active in the foreground.
  virtual bool isApplicationActive() = 0;

  // Shows an alert titled `title` with one button `button`; `onConfirm` runs when it is tapped.
  virtual void showAlert(const std::string& title, const std::string& button, std::function<void()> onConfirm) = 0;
  // True while the splash screen is the root of the key window (no toast is shown then).
  virtual bool isSplashScreenShowing() = 0;
  // Shows the animated credit-reward toast with `tip` ("CreditTip.showTip").
  virtual void showCreditTip(const std::string& tip) = 0;
};

#endif  // QKL_TRANSPORT_QKLSESSIONUI_H_
