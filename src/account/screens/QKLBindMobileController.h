#ifndef QKL_ACCOUNT_SCREENS_QKLBINDMOBILECONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_QKLBINDMOBILECONTROLLER_H_

#include <QPointer>
#include <functional>
#include <memory>

#include "account/screens/SmsCountdown.h"
#include "foundation/Disposable.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"

class QKLBindMobileViewModel;

namespace qkl {

// Binds a mobile number to the signed-in account with an SMS code sent to it. Callers may show a
// skip button, whose block then leads on.
// Main thread only.
class QKLBindMobileController : public ViewController {
 public:
  explicit QKLBindMobileController(AccountServices services);
  ~QKLBindMobileController() override;

  void loadView() override;
  void viewDidLoad() override;

  // REQUIRES: set before the view loads.
  void setShowSkipButton(bool show) { showSkipButton_ = show; }
  bool showSkipButton() const { return showSkipButton_; }
  void setSkipBlock(std::function<void()> block) { skipBlock_ = std::move(block); }

  void skipAction();
  void callAction();
  void getCodeAction();
  void confirmAction();

  TextField* phoneTextField() const { return phoneTextField_; }
  TextField* codeTextField() const { return codeTextField_; }
  Button* codeButton() const { return codeButton_; }
  Button* comfirmButton() const { return comfirmButton_; }
  Button* telButton() const { return telButton_; }
  Label* tipsLabel() const { return tipsLabel_; }
  int64_t retryLeftTime() const { return countdown_ ? countdown_->retryLeftTime() : 0; }

 private:
  AccountServices services_;
  void updateConfirmButton();

  bool showSkipButton_ = false;
  std::function<void()> skipBlock_;
  std::shared_ptr<QKLBindMobileViewModel> viewModel_;
  QPointer<TextField> phoneTextField_;
  QPointer<TextField> codeTextField_;
  QPointer<Button> codeButton_;
  QPointer<Button> comfirmButton_;
  QPointer<Button> telButton_;
  QPointer<Label> tipsLabel_;
  std::unique_ptr<SmsCountdown> countdown_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLBINDMOBILECONTROLLER_H_
