#ifndef QKL_ACCOUNT_SCREENS_UPDATEPWDVIEWCONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_UPDATEPWDVIEWCONTROLLER_H_

#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Disposable.h"
#include "ui/Button.h"
#include "ui/TextField.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"

class UpdatePwdViewModel;
class ZAVuzuv;

namespace qkl {

class HttpTask;

// The signed-in user's password change through the account library: the old and the new
// password; a picture code when the service asks for one. After a change the user is signed out
// of the library and the session, and the sign-in screen comes back. A user without a mobile
// number is offered the bind-mobile screen once.
// Main thread only.
class UpdatePwdViewController : public ViewController {
 public:
  struct PictureCode {
    std::string session;
    std::string code;
  };

  // `sdk` nullptr: the running core's account library. Held weakly: its owner keeps it.
  explicit UpdatePwdViewController(AccountServices services);
  ~UpdatePwdViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The submit command: with a picture code after the service asked for one.
  void submit(const std::optional<PictureCode>& picture = std::nullopt);

  TextField* oldPwdTf() const { return oldPwdTf_; }
  TextField* pwdTf() const { return pwdTf_; }
  Button* eyeBtn() const { return eyeBtn_; }
  Button* submitBtn() const { return submitBtn_; }
  bool hasShowBindView() const { return hasShowBindView_; }

 private:
  AccountServices services_;
  void changed();
  void failed(const Error& error);

  std::weak_ptr<ZAVuzuv> sdk_;  // the core owns the library; a screen that outlives it lets go
  std::shared_ptr<UpdatePwdViewModel> viewModel_;
  QPointer<TextField> oldPwdTf_;
  QPointer<TextField> pwdTf_;
  QPointer<Button> eyeBtn_;
  QPointer<Button> submitBtn_;
  bool hasShowBindView_ = false;
  std::shared_ptr<HttpTask> changeDataTask_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_UPDATEPWDVIEWCONTROLLER_H_
