#ifndef QKL_ACCOUNT_SCREENS_QKLPERSONREGISTERVIEWCONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_QKLPERSONREGISTERVIEWCONTROLLER_H_

#include <QPointer>
#include <memory>

#include "account/screens/SmsCountdown.h"
#include "foundation/Disposable.h"
#include "ui/Button.h"
#include "ui/TextField.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"

class QKLPersonRegisterViewModel;
class ZAVuzuv;

namespace qkl {

class Button;
class HttpTask;
class QKLAttributedLabel;
class TextField;

// Personal registration: a mobile number, a nickname, a password and an SMS code sent to the
// number go to the account service; on success the new account id is kept for the sign-in screen
// and the root interface is rebuilt, where the user signs in.
// Main thread only.
class QKLPersonRegisterViewController : public ViewController {
 public:
  // `sdk` nullptr: the running core's account library. Held weakly: its owner keeps it.
  explicit QKLPersonRegisterViewController(AccountServices services);
  ~QKLPersonRegisterViewController() override;

  void loadView() override;
  void viewDidLoad() override;

  void getSMSAction();
  void confirmAction();
  void callAction();

  TextField* phoneTextField() const { return phoneTextField_; }
  TextField* nickNameTextField() const { return nickNameTextField_; }
  TextField* pwdTextField() const { return pwdTextField_; }
  TextField* verCodeTextField() const { return verCodeTextField_; }
  Button* showPwdButton() const { return showPwdButton_; }
  Button* verCodeButton() const { return verCodeButton_; }
  Button* confirmButton() const { return confirmButton_; }
  int64_t retryLeftTime() const { return countdown_ ? countdown_->retryLeftTime() : 0; }

 private:
  AccountServices services_;
  void updateConfirmButton();

  std::weak_ptr<ZAVuzuv> sdk_;  // the core owns the library; a screen that outlives it lets go
  std::shared_ptr<QKLPersonRegisterViewModel> viewModel_;
  QPointer<TextField> phoneTextField_;
  QPointer<TextField> nickNameTextField_;
  QPointer<TextField> pwdTextField_;
  QPointer<TextField> verCodeTextField_;
  QPointer<Button> showPwdButton_;
  QPointer<Button> verCodeButton_;
  QPointer<Button> confirmButton_;
  QPointer<Button> telButton_;
  QPointer<QKLAttributedLabel> tips_;
  std::unique_ptr<SmsCountdown> countdown_;
  std::shared_ptr<HttpTask> registerDataTask_;
  std::shared_ptr<HttpTask> getSMSDataTask_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLPERSONREGISTERVIEWCONTROLLER_H_
