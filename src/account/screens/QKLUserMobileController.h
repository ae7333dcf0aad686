#ifndef QKL_ACCOUNT_SCREENS_QKLUSERMOBILECONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_QKLUSERMOBILECONTROLLER_H_

#include <QPointer>
#include <memory>

#include "account/screens/SmsCountdown.h"
#include "foundation/Disposable.h"
#include "ui/Button.h"
#include "ui/TextField.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"

class QKLUserMobileViewModel;
class QKLVerifyCodeViewModel;

namespace qkl {

class QKLAttributedLabel;

// Moves the signed-in account to a new mobile number: the number, an SMS code sent to it and the
// account password. The session stays; an overlay confirms the new number and the screen closes.
// The confirm button stays disabled while a change runs, so one tap sends one change.
// Main thread only.
class QKLUserMobileController : public ViewController {
 public:
  explicit QKLUserMobileController(AccountServices services);
  ~QKLUserMobileController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  void getCodeAction();
  void confirmAction();

  TextField* mobileTextField() const { return mobileTextField_; }
  TextField* passwordTextField() const { return passwordTextField_; }
  TextField* codeTextField() const { return codeTextField_; }
  Button* getIdentifyCodeButton() const { return getIdentifyCodeButton_; }
  Button* confirmButton() const { return confirmButton_; }
  bool busy() const { return busy_; }
  int64_t retryLeftTime() const { return countdown_ ? countdown_->retryLeftTime() : 0; }

 private:
  AccountServices services_;
  void updateConfirmButton();
  void changed(const std::string& phone);

  std::shared_ptr<QKLUserMobileViewModel> mobileModel_;
  std::shared_ptr<QKLVerifyCodeViewModel> verifyCodeViewModel_;
  QPointer<TextField> mobileTextField_;
  QPointer<TextField> passwordTextField_;
  QPointer<TextField> codeTextField_;
  QPointer<Button> getIdentifyCodeButton_;
  QPointer<Button> confirmButton_;
  QPointer<QKLAttributedLabel> helpTip_;
  std::unique_ptr<SmsCountdown> countdown_;
  bool busy_ = false;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLUSERMOBILECONTROLLER_H_
