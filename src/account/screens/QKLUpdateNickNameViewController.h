#ifndef QKL_ACCOUNT_SCREENS_QKLUPDATENICKNAMEVIEWCONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_QKLUPDATENICKNAMEVIEWCONTROLLER_H_

#include <QImage>
#include <QPointer>
#include <memory>
#include <string>

#include "foundation/Disposable.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/TextField.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"

class QKLUpdateNickNameViewModel;

namespace qkl {

// The nickname screen: a valid nickname is stored on the service and in the profile, and the
// application then shows its main interface.
// Main thread only.
class QKLUpdateNickNameViewController : public ViewController {
 public:
  explicit QKLUpdateNickNameViewController(AccountServices services) : services_(std::move(services)) {}

  void loadView() override;
  void viewDidLoad() override;
  void confirmAction();

  TextField* nameTextField() const { return nameTextField_; }
  Button* confirmButton() const { return confirmButton_; }

 private:
  AccountServices services_;
  std::shared_ptr<QKLUpdateNickNameViewModel> viewModel_;
  QPointer<TextField> nameTextField_;
  QPointer<Button> confirmButton_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLUPDATENICKNAMEVIEWCONTROLLER_H_
