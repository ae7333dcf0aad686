#ifndef QKL_ACCOUNT_SCREENS_SETPWDVIEWCONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_SETPWDVIEWCONTROLLER_H_

#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Disposable.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"

class SetPwdViewModel;
class ZAVuzuv;

namespace qkl {

class HttpTask;

// A new password for the chosen account ("重置密码"), or, on a first sign-in, for the signed-in
// user ("设置新密码", with a skip) followed by the bind-mobile and avatar set-up. With the old
// password the change goes through the account library; without one it is a reset by the SMS
// code of the list (never a change with an empty old password).
// Main thread only.
class SetPwdViewController : public ViewController {
 public:
  struct PictureCode {
    std::string session;
    std::string code;
  };

  explicit SetPwdViewController(AccountServices services);
  ~SetPwdViewController() override;

  void loadView() override;
  void viewDidLoad() override;

  // REQUIRES: set before the view loads.
  void setOldPassword(std::optional<std::string> v) { oldPassword_ = std::move(v); }
  void setChangeType(int32_t v) { changeType_ = v; }
  void setIsFirstLogin(bool v) { isFirstLogin_ = v; }
  void setActionID(int64_t v) { actionID_ = v; }
  void setVerifyCode(std::string v) { verifyCode_ = std::move(v); }
  void setAccount(std::string v) { account_ = std::move(v); }
  const std::string& account() const { return account_; }
  int64_t actionID() const { return actionID_; }
  const std::string& verifyCode() const { return verifyCode_; }
  int32_t changeType() const { return changeType_; }
  bool isFirstLogin() const { return isFirstLogin_; }

  void submit(const std::optional<PictureCode>& picture = std::nullopt);
  void skipAction();

  TextField* pwdTf() const { return pwdTf_; }
  Button* eyeBtn() const { return eyeBtn_; }
  Button* submitBtn() const { return submitBtn_; }
  Label* tip() const { return tip_; }

 private:
  AccountServices services_;
  // Ends a submission that had nothing to send it through.
  void unavailable();
  void succeeded();
  void failed(const Error& error);
  void followUp();

  std::weak_ptr<ZAVuzuv> sdk_;  // the core owns the library; a screen that outlives it lets go
  std::shared_ptr<SetPwdViewModel> viewModel_;
  std::optional<std::string> oldPassword_;
  int32_t changeType_ = 1;
  bool isFirstLogin_ = false;
  int64_t actionID_ = 0;
  std::string verifyCode_;
  std::string account_;
  QPointer<Label> tip_;
  QPointer<TextField> pwdTf_;
  QPointer<Button> eyeBtn_;
  QPointer<Button> submitBtn_;
  std::shared_ptr<HttpTask> resetDataTask_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_SETPWDVIEWCONTROLLER_H_
