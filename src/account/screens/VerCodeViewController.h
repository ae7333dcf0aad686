#ifndef QKL_ACCOUNT_SCREENS_VERCODEVIEWCONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_VERCODEVIEWCONTROLLER_H_

#include <QPointer>
#include <memory>
#include <string>

#include "account/screens/SmsCountdown.h"
#include "foundation/Disposable.h"
#include "common/RouteValue.h"
#include "ui/Button.h"
#include "ui/TextField.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"

class QKLVerifyCodeViewModel;
class ZAVuzuv;

namespace qkl {

class HttpTask;

// The forgotten password: the account's mobile number, an SMS code sent to it and a new password
// go to the account library; no session is needed. After a reset the navigation stack returns to
// its root, the sign-in screen. The "forgetpassword" link opens it with the typed account name.
// Main thread only.
class VerCodeViewController : public ViewController, public RouteTarget {
 public:
  // `sdk` nullptr: the running core's account library. Held weakly: its owner keeps it.
  explicit VerCodeViewController(AccountServices services);
  ~VerCodeViewController() override;

  void loadView() override;
  void viewDidLoad() override;

  // REQUIRES: set before the view loads (the link's "accountName").
  void setAccountName(std::string name) { accountName_ = std::move(name); }
  const std::string& accountName() const { return accountName_; }
  // RouteTarget: "accountName" goes to setAccountName(); other names are not this screen's.
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  void getCodeAction();
  void resetAction();

  TextField* phoneNumber() const { return phoneNumber_; }
  TextField* pwdTf() const { return pwdTf_; }
  TextField* verCodeTf() const { return verCodeTf_; }
  Button* nextBtn() const { return nextBtn_; }
  Button* verCodeBtn() const { return verCodeBtn_; }
  Button* telBtn() const { return telBtn_; }
  Button* eyeBtn() const { return eyeBtn_; }
  int64_t retryLeftTime() const { return countdown_ ? countdown_->retryLeftTime() : 0; }

 private:
  AccountServices services_;
  std::weak_ptr<ZAVuzuv> sdk_;  // the core owns the library; a screen that outlives it lets go
  std::shared_ptr<QKLVerifyCodeViewModel> viewModel_;
  std::string accountName_;
  QPointer<TextField> phoneNumber_;
  QPointer<TextField> pwdTf_;
  QPointer<TextField> verCodeTf_;
  QPointer<Button> nextBtn_;
  QPointer<Button> verCodeBtn_;
  QPointer<Button> telBtn_;
  QPointer<Button> eyeBtn_;
  std::unique_ptr<SmsCountdown> countdown_;
  std::shared_ptr<HttpTask> getSMSDataTask_;
  std::shared_ptr<HttpTask> resetDataTask_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_VERCODEVIEWCONTROLLER_H_
