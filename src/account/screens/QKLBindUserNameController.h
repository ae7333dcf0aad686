#ifndef QKL_ACCOUNT_SCREENS_QKLBINDUSERNAMECONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_QKLBINDUSERNAMECONTROLLER_H_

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

class QKLBindUserNameViewModel;

namespace qkl {

// The custom account name: bound or changed, 6 to 30 letters and digits; the screen closes 1.5 s
// after a success.
// Main thread only.
class QKLBindUserNameController : public ViewController {
 public:
  explicit QKLBindUserNameController(AccountServices services) : services_(std::move(services)) {}

  void loadView() override;
  void viewDidLoad() override;
  void saveAction();

  // REQUIRES: set before the view loads.
  void setOriginUserName(std::string name) { originUserName_ = std::move(name); }
  TextField* userNameTextField() const { return userNameTextField_; }
  Button* saveButton() const { return saveButton_; }

 private:
  AccountServices services_;
  void alert(const std::string& title);

  std::shared_ptr<QKLBindUserNameViewModel> viewModel_;
  std::string originUserName_;
  QPointer<TextField> userNameTextField_;
  QPointer<Button> saveButton_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_QKLBINDUSERNAMECONTROLLER_H_
