#ifndef QKL_ACCOUNT_SCREENS_QKLLOGINCONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_QKLLOGINCONTROLLER_H_

#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Disposable.h"
#include "foundation/Error.h"
#include "ui/ViewController.h"
#include "common/screens/QKLAttributedLabel.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/TextField.h"

class QKLLoginViewModel;
class ZAVuzuv;
struct LoginResp;

namespace qkl {

// The login screen: account name and password, the history of accounts as avatars to step
// through, the forgotten-password link and the two registration screens. Sign-in proves the
// password to the account library (asking for a picture code when the service wants one), then
// trades its once-token for the message-server session through the view model.
// Main thread only.
class QKLLoginController : public ViewController {
 public:
  // The picture-code answer that repeats a sign-in.
  struct PictureCode {
    std::string session;
    std::string code;
  };

  // nullptr arguments: the running core's account library, and a view model over the running
  // core. The library is held weakly: its owner (the core) keeps it; once it is gone a sign-in
  // says the account service is unavailable.
  explicit QKLLoginController(std::shared_ptr<ZAVuzuv> sdk = nullptr,
                              std::shared_ptr<QKLLoginViewModel> viewModel = nullptr);
  ~QKLLoginController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // The sign-in command: proves the typed name and password to the account library, with the
  // picture session and code when given.
  void login(const std::optional<PictureCode>& input = std::nullopt);
  // Shows the avatar `item` of the row and puts its account name into the name field.
  void updateSwitchButtonWithIndexPath(int64_t item);
  void personRegitsterAction();
  void schoolRegisterAction();
  void backgroundPressed();

  const std::shared_ptr<QKLLoginViewModel>& viewModel() const { return viewModel_; }
  TextField* userName() const { return userName_; }
  TextField* password() const { return password_; }
  Button* loginButton() const { return loginButton_; }
  QKLAttributedLabel* tips() const { return tips_; }
  Button* left() const { return left_; }
  Button* right() const { return right_; }
  ImageView* avatar() const { return avatar_; }
  int64_t currentAvatar() const { return current_; }
  uint64_t loginDataTaskIdentifier() const { return loginDataTaskIdentifier_; }

 private:
  void accountNameChanged(const std::string& name);
  void updateLoginButton();
  void showAvatar(int64_t item);
  void libraryLoggedIn(const LoginResp& resp);
  void libraryFailed(const Error& error);

  std::weak_ptr<ZAVuzuv> sdk_;  // the core owns the library; a screen that outlives it lets go
  std::shared_ptr<QKLLoginViewModel> viewModel_;
  QPointer<TextField> userName_;
  QPointer<TextField> password_;
  QPointer<Button> loginButton_;
  QPointer<QKLAttributedLabel> tips_;
  QPointer<ImageView> avatar_;
  QPointer<Button> left_;
  QPointer<Button> right_;
  QPointer<Button> personRegister_;
  QPointer<Button> schoolRegister_;
  int64_t current_ = 0;
  std::optional<std::string> lastName_;
  uint64_t loginDataTaskIdentifier_ = 0;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLLOGINCONTROLLER_H_
