#ifndef QKL_ACCOUNT_SCREENS_QKLLOGINCONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_QKLLOGINCONTROLLER_H_

#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/QKLLoginViewModel.h"
#include "account/screens/AccountServices.h"
#include "foundation/Disposable.h"
#include "foundation/Error.h"
#include "ui/ViewController.h"
#include "common/screens/QKLAttributedLabel.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/TextField.h"


namespace qkl {

class QKLAvatarCell;
class ScrollView;

// The login screen: account name and password, the history of accounts as avatars to step
// through, the forgotten-password link and the two registration screens. The view model signs
// in; the screen shows how it stands: busy, an error text, the picture-code dialog, or, on a first
// sign-in, the avatar set-up.
// Main thread only.
class QKLLoginController : public ViewController {
 public:
  using PictureCode = QKLLoginViewModel::PictureCode;

  // The view model is made over `services`.
  explicit QKLLoginController(AccountServices services);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // The sign-in command: signs in with the typed name and password, with the picture session and
  // code when given.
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
  // One avatar per page; a drag comes to rest on the nearest avatar, which is then shown.
  ScrollView* avatarCollectionView() const { return avatarCollectionView_; }
  int64_t currentAvatar() const { return current_; }
  uint64_t loginDataTaskIdentifier() const { return viewModel_->loginDataTaskIdentifier(); }

 private:
  void accountNameChanged(const std::string& name);
  void updateLoginButton();
  void showAvatar(int64_t item);
  // The row came to rest after a drag: the avatar nearest to its offset is the one on show.
  void avatarRowSettled();
  void signInChanged(const QKLLoginViewModel::SignInEvent& event);
  void presentPictureCode(const std::string& picture, const std::string& session);

  AccountServices services_;
  std::shared_ptr<QKLLoginViewModel> viewModel_;
  QPointer<TextField> userName_;
  QPointer<TextField> password_;
  QPointer<Button> loginButton_;
  QPointer<QKLAttributedLabel> tips_;
  QPointer<ScrollView> avatarCollectionView_;
  std::vector<QKLAvatarCell*> avatarCells_;
  QPointer<Button> left_;
  QPointer<Button> right_;
  QPointer<Button> personRegister_;
  QPointer<Button> schoolRegister_;
  int64_t current_ = 0;
  std::optional<std::string> lastName_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLLOGINCONTROLLER_H_
